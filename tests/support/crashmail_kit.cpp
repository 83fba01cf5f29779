/*
 * Runs external mail programs for tests and prepares what they read. CrashmailTosser looks the two
 * programs up on PATH, creates its directories and writes the preferences file once. Each Post
 * then builds a crashwrite command line, runs it to leave a packet in root/pkt, and runs crashmail
 * over that directory. Both runs go through RunProgram and append to one log, which the error
 * texts name.
 */
#include "tests/support/crashmail_kit.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvina::fixtures {

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The last piece has no colon, so its end is the string's length and the next start lies one
    // past it, which ends the loop. With "/usr/bin:/bin" the starts are 0, 9 and 14, and the
    // length is 13.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// args must not be empty, and args[0] must be a path, because execv does not search PATH.
int RunProgram(const std::vector<std::string>& args, const std::string& log,
               const std::string& workingDirectory) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // The child changes directory before it opens the log, so a relative log path is taken
        // from workingDirectory. It leaves by _exit, which does not flush stdio buffers copied
        // from the parent. Status 126 means the directory failed, 127 that the program could not
        // be started.
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0)
            ::_exit(126);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // A program ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only names the directories; the caller has to create them.
std::string CrashmailPrefsHead(const std::string& root) {
    std::ostringstream p;
    p << "SYSOP \"Test Sysop\"\n"
      << "LOGFILE \"" << root << "/crashmail.log\"\n"
      << "LOGLEVEL 3\n"
      << "DUPEFILE \"" << root << "/dupes\" 200\n"
      << "DUPEMODE IGNORE\n"
      << "DEFAULTZONE 2\n"
      << "INBOUND \"" << root << "/in\"\n"
      << "OUTBOUND \"" << root << "/out\"\n"
      << "TEMPDIR \"" << root << "/tmp\"\n"
      << "CREATEPKTDIR \"" << root << "/tmp\"\n"
      << "PACKETDIR \"" << root << "/out\"\n"
      << "STATSFILE \"" << root << "/stats\"\n";
    return p.str();
}

std::vector<std::string> CrashwriteArguments(const std::string& crashwrite,
                                             const std::string& packetDir,
                                             const std::string& textFile, const Posting& m) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // crashwrite runs.
    std::ofstream(textFile, std::ios::binary) << m.text;
    std::vector<std::string> args = {crashwrite, "DIR",      packetDir, "FROMNAME", m.fromName,
                                     "FROMADDR", m.fromAddr, "TONAME",  m.toName,   "TOADDR",
                                     m.toAddr,   "SUBJECT",  m.subject, "TEXT",     textFile};
    // The origin goes out only with an area; for netmail it is ignored.
    if (!m.area.empty())
        args.insert(args.end(), {"AREA", m.area, "ORIGIN", m.origin});
    if (!m.msgid)
        args.push_back("NOMSGID");
    return args;
}

// prefs_ and log_ are built from root_, so root_ must stay declared before them.
CrashmailTosser::CrashmailTosser(std::string root, std::vector<Area> areas, std::string netmailDir)
    : root_(std::move(root)),
      prefs_(root_ + "/crashmail.prefs"),
      log_(root_ + "/run.log"),
      crashmail_(FindProgram("crashmail")),
      crashwrite_(FindProgram("crashwrite")) {
    for (const char* sub : {"in", "out", "tmp", "pkt"})
        std::filesystem::create_directories(root_ + "/" + sub);
    std::ofstream p(prefs_);
    p << CrashmailPrefsHead(root_) << "AKA 2:5020/1.0\n"
      << "DOMAIN \"FidoNet\"\n"
      << "NODE 2:5020/2.0 \"\" \"\" AUTOADD\n"
      << "NETMAIL \"NETMAIL\" 2:5020/1.0 MSG \"" << netmailDir << "\"\n"
      << "AREA \"BAD\" 2:5020/1.0 JAM \"" << root_ << "/bad\"\n";
    for (const Area& area : areas)
        p << "AREA \"" << area.tag << "\" 2:5020/1.0 JAM \"" << area.jamBase << "\"\n"
          << "EXPORT 2:5020/2.0\n";
}

std::string CrashmailTosser::Post(const Posting& m) {
    // The counter gives each message its own text file, starting with text1.txt.
    const std::vector<std::string> args = CrashwriteArguments(
        crashwrite_, root_ + "/pkt", root_ + "/tmp/text" + std::to_string(++posted_) + ".txt", m);
    if (RunProgram(args, log_) != 0)
        return "crashwrite failed, see " + log_;
    if (RunProgram({crashmail_, "SETTINGS", prefs_, "TOSSDIR", root_ + "/pkt", "NOSECURITY"},
                   log_) != 0)
        return "crashmail failed, see " + log_;
    return {};
}

}  // namespace korvina::fixtures
