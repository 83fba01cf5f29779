// Debian's crashmail tosser and its crashwrite, run on a test's own tree:
// packets written by crashwrite and tossed by crashmail into the JAM areas
// and the *.msg netmail directory the reader is reading.
#pragma once

#include <string>
#include <vector>

namespace korvina::fixtures {

// The first executable of that name on PATH, or empty.
std::string FindProgram(const std::string& name);

// Runs a program with exactly these arguments (no shell), its output going
// to `log`; the exit status, or -1.
int RunProgram(const std::vector<std::string>& args, const std::string& log,
               const std::string& workingDirectory = "");

// The lines of a crashmail.prefs that every test system shares: its log,
// dupe and statistics files and its inbound, outbound and temporary
// directories below `root` (in, out, tmp). Addresses and areas follow.
std::string CrashmailPrefsHead(const std::string& root);

// One message handed to crashwrite.
struct Posting {
    std::string area;  // empty: netmail
    std::string fromName, fromAddr, toName, toAddr, subject;
    std::string text;  // LF line ends, as a text file
    bool msgid = true;
    std::string origin;
};

// Writes the message's text to `textFile` and gives crashwrite's command
// line that puts it into a packet in `packetDir`.
std::vector<std::string> CrashwriteArguments(const std::string& crashwrite,
                                             const std::string& packetDir,
                                             const std::string& textFile, const Posting& m);

// A crashmail system at 2:5020/1 whose files live in `root`, tossing mail
// from 2:5020/2 into the given areas. Each Post writes one packet and
// tosses it at once, so that messages land in the order posted.
class CrashmailTosser {
  public:
    struct Area {
        std::string tag;
        std::string jamBase;  // path of the base without extension
    };
    CrashmailTosser(std::string root, std::vector<Area> areas, std::string netmailDir);

    // False when crashmail or crashwrite is not installed.
    bool Available() const { return !crashmail_.empty() && !crashwrite_.empty(); }
    // What failed, or empty when the message was tossed.
    std::string Post(const Posting& message);
    const std::string& Log() const { return log_; }

  private:
    std::string root_, prefs_, log_, crashmail_, crashwrite_;
    int posted_ = 0;
};

}  // namespace korvina::fixtures
