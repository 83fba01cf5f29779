// Bases that no code of ours wrote: Debian's crashmail tosser tosses packets
// made by its crashwrite into JAM echo areas and a *.msg netmail directory.
// The reader's plug-ins, loaded by the real host loader with a FastEcho
// configuration that lists those areas, must list, count, move through and
// read every message as the tosser stored it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <QString>
#include "host/core/plugin_host.h"

#include <QString>
#include "host/core/services.h"
#include "host/core/settings.h"
#include "platform/bytes.h"
#include "platform/dospath.h"
#include "platform/messagebox.h"

#include "host/core/services.h"
#include "plugins/areabase/jam_base.h"
#include "plugins/areabase/jam_count_cache.h"
#include "plugins/composer/encoding.h"
#include "plugins/composer/message_lines.h"
#include "plugins/ftninfo/kludges.h"
#include "plugins/letterpad/charset.h"
#include "tests/support/crashmail_kit.h"
#include "tests/support/fastecho_writer.h"
#include "tests/support/jam_check.h"
#include "tests/support/jam_writer.h"
#include "tests/support/msg_writer.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
namespace fx = korvina::fixtures;

using fx::FindProgram;
using fx::Posting;
using fx::RunProgram;

std::string Escape(const std::string& literal) {
    static const std::string special = R"(\^$.|?*+()[]{}/-)";
    std::string out;
    for (char c : literal) {
        if (special.find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// What the reader must show for an echomail message: the body as stored
// (CR line ends, crashwrite's tearline and origin), then the kludge lines
// rebuilt from the subfields.
struct EchoExpectation {
    std::string from, to, subject;
    std::string textPattern;  // a regular expression
    FtnAddress fromAddress;
};

const char* const kSerial = "[0-9a-f]{8}";

class CrashmailTest : public ::testing::Test {
  protected:
    void SetUp() override {
        crashmail_ = FindProgram("crashmail");
        crashwrite_ = FindProgram("crashwrite");
        if (crashmail_.empty() || crashwrite_.empty()) {
            GTEST_SKIP() << "crashmail is not installed (Debian package crashmail)";
        }
        d_ = dir_ / "drive_d";
        run_ = d_ + "/fido/run";
        for (const char* sub : {"fido/fe", "fido/mail/kelmo", "fido/jam", "fido/in", "fido/out",
                                "fido/tmp", "fido/pkt", "fido/run/plugins"}) {
            fs::create_directories(d_ + "/" + sub);
        }
        prefs_ = d_ + "/fido/crashmail.prefs";
        WritePrefs();
    }

    void WritePrefs() {
        std::ofstream p(d_ + "/fido/crashmail.prefs");
        p << fx::CrashmailPrefsHead(d_ + "/fido") << "IMPORTSEENBY\n"
          << "AKA 2:5020/1.0\n"
          << "DOMAIN \"FidoNet\"\n"
          << "NODE 2:5020/2.0 \"\" \"\" AUTOADD\n"
          << "NODE 2:5020/3.0 \"\" \"\" AUTOADD\n"
          << "NETMAIL \"NETMAIL\" 2:5020/1.0 MSG \"" << d_ << "/fido/mail/kelmo\"\n"
          << "AREA \"BAD\" 2:5020/1.0 JAM \"" << d_ << "/fido/jam/bad\"\n"
          << "AREA \"RU.TEST\" 2:5020/1.0 JAM \"" << d_ << "/fido/jam/rutest\"\n"
          << "EXPORT 2:5020/2.0 2:5020/3.0\n"
          // Upper-case file names, as a tosser may write them.
          << "AREA \"SU.GENERAL\" 2:5020/1.0 JAM \"" << d_ << "/fido/jam/SUGEN\"\n"
          << "EXPORT 2:5020/2.0 2:5020/3.0\n"
          << extraPrefs_;
    }

    // Runs crashmaint or crashmail on the tree with these arguments.
    int Maintain(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), {program, "SETTINGS", d_ + "/fido/crashmail.prefs"});
        return RunProgram(args, d_ + "/fido/run.log");
    }

    // The FastEcho configuration listing these areas (tag, DOS path).
    void WriteAreas(const std::vector<std::pair<std::string, std::string>>& areas) {
        fx::FastEchoLayout cfg;
        for (const auto& [tag, path] : areas)
            cfg.areas.push_back({tag, path, tag});
        cfg.nodeCount = 2;
        cfg.nodeRecordSize = 400;
        cfg.extensionSize = 128;
        ASSERT_TRUE(fx::WriteFastEchoConfig(d_ + "/fido/fe/fastecho.cfg", cfg));
    }

    static std::vector<uint8_t> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The subject of each message of the current area, by position.
    std::vector<std::string> Subjects() {
        std::vector<std::string> out;
        const int total = host_->TotalMessages(nullptr);
        for (int n = 1; n <= total; ++n) {
            const MessageRecord* m = host_->GetMessage(n, 0);
            out.push_back(m ? m->subject : "<none>");
        }
        return out;
    }

    // Writes one packet with crashwrite and tosses it at once, so that the
    // messages land in the order given.
    // With `packet`, the packet's bytes are kept before the toss: what the
    // tosser was given.
    void Post(const Posting& m, std::vector<uint8_t>* packet = nullptr) {
        static int n = 0;
        const std::vector<std::string> args = fx::CrashwriteArguments(
            crashwrite_, d_ + "/fido/pkt", d_ + "/fido/tmp/text" + std::to_string(++n) + ".txt", m);
        const std::string log = d_ + "/fido/run.log";
        ASSERT_EQ(RunProgram(args, log), 0) << "crashwrite failed, see its output";
        if (packet) {
            for (const auto& entry : fs::directory_iterator(d_ + "/fido/pkt")) {
                std::ifstream in(entry.path(), std::ios::binary);
                packet->assign(std::istreambuf_iterator<char>(in), {});
            }
        }
        ASSERT_EQ(
            RunProgram({crashmail_, "SETTINGS", prefs_, "TOSSDIR", d_ + "/fido/pkt", "NOSECURITY"},
                       log, tossDirectory_),
            0)
            << "crashmail failed";
    }

    using PluginList = std::vector<std::pair<std::string, std::string>>;

    // Loads the reader's plug-ins through the real loader; `settings` goes
    // into the settings file first.
    void LoadHost(const PluginList& plugins = {{"tossersetup.dll", TOSSERSETUP_DLL},
                                               {"postsetup.dll", POSTSETUP_DLL},
                                               {"areabase.dll", AREABASE_DLL},
                                               {"postbox.dll", POSTBOX_DLL}},
                  const std::string& settings = "") {
        // emplace puts back the previous drive and directory before it sets
        // its own, so a second load still restores the first state.
        drive_.emplace("KORVINA_DRIVE_D", d_.c_str());
        const std::string& run = run_;
        std::ofstream(run + "/korvina.cfg") << settings;
        std::string list;
        for (const auto& [name, path] : plugins) {
            if (path.empty() || !fs::exists(path))
                continue;
            if (!fs::exists(run + "/plugins/" + name))
                fs::create_symlink(path, run + "/plugins/" + name);
            list += name + "\n";
        }
        std::ofstream(run + "/plugins.cfg") << list;
        korvina::SetSettingsPathForTesting(run + "/korvina.cfg");
        cwd_.emplace(run);
        host_ = std::make_unique<korvina::PluginHost>();
        // The plug-ins ask the host for the user's name ("Fred Sample").
        korvina::SetCurrentHost(host_.get());
        host_->Load("plugins");
    }

    void UnloadHost() {
        if (host_)
            host_->Unload();
        korvina::SetCurrentHost(nullptr);
        host_.reset();
        cwd_.reset();
    }

    // Every file of the tree once the reader is gone, but the reader's own.
    std::map<std::string, korvina::fixtures::ScratchDir::FileState> SnapshotAfterUnload() {
        UnloadHost();
        auto after = dir_.Snapshot();
        for (auto it = after.begin(); it != after.end();) {
            it =
                it->first.find("/fido/run/") != std::string::npos ? after.erase(it) : std::next(it);
        }
        return after;
    }

    void TearDown() override { UnloadHost(); }

    // Reads the area through the host from the first message to the last
    // and back, checking each message against what was posted.
    void CheckEchoArea(const char* name, const std::vector<EchoExpectation>& want) {
        SCOPED_TRACE(name);
        const int count = static_cast<int>(want.size());
        EXPECT_EQ(host_->TotalMessages(name), count) << "asked by name";
        ASSERT_EQ(host_->SelectEcho(name), 1);
        EXPECT_EQ(host_->TotalMessages(nullptr), count);
        EXPECT_EQ(host_->CurrentMessageNumber(nullptr), 1) << "the tosser's .jlr is empty";
        ASSERT_EQ(host_->Move(1, 0), 1);
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(n);
            if (n > 1) {
                ASSERT_EQ(host_->Move(0, 1), n);
            }
            EXPECT_EQ(host_->CurrentMessageNumber(nullptr), n);
            const MessageRecord* m = host_->GetMessage(0, 1);
            ASSERT_NE(m, nullptr);
            const EchoExpectation& w = want[static_cast<size_t>(n - 1)];
            EXPECT_EQ(std::string(m->fromName), w.from);
            EXPECT_EQ(std::string(m->toName), w.to);
            EXPECT_EQ(std::string(m->subject), w.subject);
            ASSERT_NE(m->text, nullptr);
            const std::string text = m->text;
            EXPECT_TRUE(std::regex_match(text, std::regex(w.textPattern)))
                << "text:    " << Printable(text) << "\npattern: " << Printable(w.textPattern);
            // The sender's address from the base; echomail holds none for
            // the receiver.
            const FtnAddress zero{};
            EXPECT_EQ(std::memcmp(&m->from, &w.fromAddress, sizeof zero), 0)
                << m->from.zone << ":" << m->from.net << "/" << m->from.node << "."
                << m->from.point;
            EXPECT_EQ(std::memcmp(&m->to, &zero, sizeof zero), 0);
            // By number, without moving, the same message.
            const MessageRecord* again = host_->GetMessage(n, 0);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(std::string(again->subject), w.subject);
            EXPECT_EQ(again->text, nullptr);
        }
        EXPECT_EQ(host_->Move(0, 1), -1) << "no wrap at the end";
        EXPECT_EQ(host_->Move(count + 1, 0), -1);
        for (int n = count - 1; n >= 1; --n)
            ASSERT_EQ(host_->Move(0, 2), n);
        EXPECT_EQ(host_->Move(0, 2), -1) << "no wrap at the start";
    }

    korvina::fixtures::ScratchDir dir_;
    std::string d_, run_, crashmail_, crashwrite_;
    std::string prefs_, tossDirectory_;
    std::string extraPrefs_;
    std::optional<korvina::fixtures::ScopedEnv> drive_;
    std::optional<korvina::fixtures::ScopedCurrentDirectory> cwd_;
    std::unique_ptr<korvina::PluginHost> host_;
};

// The body as crashwrite stores it: CR line ends, its tearline, the origin.
std::string Body(const std::string& lines, const std::string& origin, const std::string& addr) {
    return Escape(lines) + "--- CrashWrite[^\\r]*\\r" +
           Escape(" * Origin: " + origin + " (" + addr + ")\r");
}

std::string Kludge(const std::string& line) {
    return Escape("\x01" + line + "\r");
}

TEST_F(CrashmailTest, ReadsWhatTheTosserWrote) {
    // CP866: "Привет" and a capital EN (0x8D), which must not end a line.
    const std::string privet = "\x8F\xE0\xA8\xA2\xA5\xE2";
    const std::vector<Posting> postings = {
        {"RU.TEST", "Ivan Petrov", "2:5020/2", "All", "2:5020/1", "First test",
         "\x01"
         "CHRS: CP866 2\nHello all,\nthis is a test.\n",
         true, "Test station"},
        {"RU.TEST", "Petr", "2:5020/2", "Ivan Petrov", "2:5020/1", "Re: First test",
         "Line \x8D end\n\n> quoted\n", false, "Second station"},
        {"RU.TEST", "Nobody", "2:5020/3", "All", "2:5020/1", "Empty", "", true, "Empty station"},
        {"SU.GENERAL", privet + " Sender", "2:5020/3", "All", "2:5020/1", privet, privet + "!\n",
         true, "General"},
        {"", "Olga Sidorova", "2:5020/2.7", "Test Sysop", "2:5020/1", "Netmail one",
         "Hello, sysop.\nSecond line.\n", true, ""},
        {"", "Boris", "2:5020/3", "Test Sysop", "2:5020/1", "Netmail two", "Short.\n", true, ""},
        {"", "Boris", "2:5020/3", "Test Sysop", "2:5020/1", "Netmail three", "Third.\n", false, ""},
    };
    for (const auto& p : postings) {
        ASSERT_NO_FATAL_FAILURE(Post(p));
    }
    ASSERT_TRUE(fs::exists(d_ + "/fido/jam/rutest.jhr"));
    ASSERT_TRUE(fs::exists(d_ + "/fido/jam/SUGEN.jhr"));

    // The tosser's areas as FastEcho lists them: a DOS path, a host path in
    // another case than the files, and an area whose base does not exist.
    fx::FastEchoLayout cfg;
    cfg.areas = {{"RU.TEST", "d:\\fido\\jam\\rutest", "Testing"},
                 {"SU.GENERAL", d_ + "/FIDO/JAM/sugen", "General talk"},
                 {"NO.SUCH.ECHO", "d:\\fido\\jam\\nothere", "Never tossed"}};
    cfg.nodeCount = 2;
    cfg.nodeRecordSize = 400;
    cfg.extensionSize = 128;
    ASSERT_TRUE(fx::WriteFastEchoConfig(d_ + "/fido/fe/fastecho.cfg", cfg));

    const auto before = dir_.Snapshot();
    ASSERT_NO_FATAL_FAILURE(LoadHost());

    ASSERT_EQ(host_->EchoCount(), 4);
    EXPECT_STREQ(host_->Echo(0)->name, "RU.TEST");
    EXPECT_STREQ(host_->Echo(1)->name, "SU.GENERAL");
    EXPECT_STREQ(host_->Echo(1)->description, "General talk");
    EXPECT_STREQ(host_->Echo(2)->name, "NO.SUCH.ECHO");
    EXPECT_STREQ(host_->Echo(3)->name, "NetMail");

    const std::string msgid = "\\x01MSGID: 2:5020/2\\.0 " + std::string(kSerial) + "\\r";
    const std::string msgid3 = "\\x01MSGID: 2:5020/3\\.0 " + std::string(kSerial) + "\\r";
    // The kludge lines in the order the tosser stored them.
    const std::string tail = Kludge("SEEN-BY: 5020/1 2 3") + Kludge("PATH: 5020/1");
    const FtnAddress from2{2, 5020, 2, 0}, from3{2, 5020, 3, 0};
    CheckEchoArea(
        "RU.TEST",
        {{"Ivan Petrov", "All", "First test",
          Body("Hello all,\rthis is a test.\r", "Test station", "2:5020/2.0") + msgid +
              Kludge("CHRS: CP866 2") + tail,
          from2},
         {"Petr", "Ivan Petrov", "Re: First test",
          Body("Line \x8D end\r\r> quoted\r", "Second station", "2:5020/2.0") + tail, from2},
         {"Nobody", "All", "Empty", Body("", "Empty station", "2:5020/3.0") + msgid3 + tail,
          from3}});
    CheckEchoArea("su.general",
                  {{privet + " Sender", "All", privet,
                    Body(privet + "!\r", "General", "2:5020/3.0") + msgid3 + tail, from3}});

    EXPECT_EQ(host_->SelectEcho("NO.SUCH.ECHO"), 0);
    EXPECT_EQ(host_->TotalMessages("NO.SUCH.ECHO"), -1);
    EXPECT_EQ(host_->UnreadMessages("NO.SUCH.ECHO"), -1);

    // crashmail keeps 1.msg free for its high-water mark: the netmails are
    // 2.msg to 4.msg, at positions 1 to 3.
    SCOPED_TRACE("NetMail");
    ASSERT_EQ(host_->SelectEcho("NetMail"), 1);
    EXPECT_EQ(host_->TotalMessages(nullptr), 3);
    EXPECT_EQ(host_->CurrentMessageNumber(nullptr), 1);
    struct Netmail {
        const char* from;
        const char* subject;
        FtnAddress orig, dest;
        std::string pattern;
    } netmails[] = {
        {"Olga Sidorova",
         "Netmail one",
         {2, 5020, 2, 7},
         {2, 5020, 1, 0},
         Kludge("FMPT 7") + Kludge("INTL 2:5020/1 2:5020/2") + "\\x01MSGID: 2:5020/2\\.7 " +
             kSerial + "\\r" + Escape("Hello, sysop.\rSecond line.\r")},
        {"Boris",
         "Netmail two",
         {2, 5020, 3, 0},
         {2, 5020, 1, 0},
         Kludge("INTL 2:5020/1 2:5020/3") + msgid3 + Escape("Short.\r")},
        {"Boris",
         "Netmail three",
         {2, 5020, 3, 0},
         {2, 5020, 1, 0},
         Kludge("INTL 2:5020/1 2:5020/3") + Escape("Third.\r")},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(i == 0 ? host_->Move(1, 0) : host_->Move(0, 1), i + 1);
        const MessageRecord* m = host_->GetMessage(0, 1);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->fromName, netmails[i].from);
        EXPECT_STREQ(m->toName, "Test Sysop");
        EXPECT_STREQ(m->subject, netmails[i].subject);
        EXPECT_EQ(std::memcmp(&m->from, &netmails[i].orig, sizeof(FtnAddress)), 0)
            << m->from.zone << ":" << m->from.net << "/" << m->from.node << "." << m->from.point;
        EXPECT_EQ(std::memcmp(&m->to, &netmails[i].dest, sizeof(FtnAddress)), 0)
            << m->to.zone << ":" << m->to.net << "/" << m->to.node << "." << m->to.point;
        ASSERT_NE(m->text, nullptr);
        EXPECT_TRUE(std::regex_match(std::string(m->text), std::regex(netmails[i].pattern)))
            << "text:    " << Printable(m->text) << "\npattern: " << Printable(netmails[i].pattern);
    }
    EXPECT_EQ(host_->Move(0, 1), -1);

    // Reading wrote only the user's own records: the JAM last-read record
    // of each area read, made by the JAM rules for "Fred Sample", and the
    // netmail lastread, made when missing. No other byte of the tree.
    auto after = SnapshotAfterUnload();
    const std::map<std::string, std::vector<uint8_t>> written = {
        {d_ + "/fido/jam/rutest.jlr", fx::JamLastReadRecord({"Fred Sample", 3, 3})},
        {d_ + "/fido/jam/SUGEN.jlr", fx::JamLastReadRecord({"Fred Sample", 1, 1})},
        {d_ + "/fido/mail/kelmo/lastread", {4, 0}},
    };
    for (const auto& [path, bytes] : written) {
        SCOPED_TRACE(path);
        ASSERT_EQ(after.count(path), 1u);
        EXPECT_EQ(after.at(path).bytes, bytes);
        if (before.count(path))
            after[path] = before.at(path);
        else
            after.erase(path);
    }
    EXPECT_EQ(after, before);
}

// The reader started on the very crashmail.prefs the tosser runs on, with
// nothing converted: relative paths from the directory crashmail runs in
// (the parent of etc/), the areas crashmail added itself (one from its
// DEFAULT template, one UNCONFIRMED), the bad-mail area and the netmail.
TEST_F(CrashmailTest, TheReaderReadsTheTossersOwnConfiguration) {
    const std::string fido = d_ + "/fido";
    fs::create_directories(fido + "/etc");
    prefs_ = fido + "/etc/crashmail.prefs";
    tossDirectory_ = fido;
    std::ofstream(prefs_)
        << "; written by the test, then kept up by crashmail itself\n"
        << "SYSOP \"Test Sysop\"\n"
        << "LOGFILE \"crashmail.log\"\nLOGLEVEL 3\n"
        << "DUPEFILE \"dupes\" 200\nDUPEMODE IGNORE\nDEFAULTZONE 2\n"
        << "INBOUND \"in\"\nOUTBOUND \"out\"\nTEMPDIR \"tmp\"\n"
        << "CREATEPKTDIR \"tmp\"\nPACKETDIR \"out\"\nSTATSFILE \"stats\"\n"
        << "AKA 2:5020/1.0\nDOMAIN \"FidoNet\"\n"
        << "NODE 2:5020/2.0 \"\" \"\" AUTOADD\n"
        << "NODE 2:5020/3.0 \"\" \"\"\n"
        << "NETMAIL \"NETMAIL\" 2:5020/1.0 MSG \"mail/kelmo\"\n"
        << "AREA \"BAD\" 2:5020/1.0 JAM \"jam/bad\"\nDESCRIPTION \"Bad mail\"\n"
        << "AREA \"DEFAULT\" 2:5020/1.0 JAM \"jam/%l\"\n"
        << "AREA \"RU.TEST\" 2:5020/1.0 JAM \"jam/rutest\"\n"
        << "EXPORT 2:5020/2.0 2:5020/3.0\nDESCRIPTION \"Testing\"\n"
        << "area \"SU.GENERAL\"\t2:5020/1.0\tJAM\t\"jam/SUGEN\" ; upper-case files\n"
        << "EXPORT 2:5020/2.0 2:5020/3.0\nDESCRIPTION \"General talk\"\n"
        << "AREA \"R50.SYSOP\" 2:5020/1.0\nEXPORT 2:5020/2.0 2:5020/3.0\n"
        << "LOCALAREA \"MY.NOTES\" 2:5020/1.0 JAM \"jam/notes\"\n";
    const std::vector<Posting> postings = {
        {"RU.TEST", "Ivan Petrov", "2:5020/2", "All", "2:5020/1", "First test", "Hello all.\n",
         true, "Test station"},
        {"RU.TEST", "Petr", "2:5020/3", "Ivan Petrov", "2:5020/1", "Re: First test", "Hi.\n", true,
         "Second station"},
        {"SU.GENERAL", "Olga", "2:5020/3", "All", "2:5020/1", "General", "Talk.\n", true,
         "General"},
        // From a node that may add areas: crashmail makes SU.AUTO from its
        // DEFAULT template.
        {"SU.AUTO", "Auto", "2:5020/2", "All", "2:5020/1", "Auto-added", "New.\n", true, "Auto"},
        // From one that may not: the area is added UNCONFIRMED, the mail goes
        // to BAD.
        {"SU.UNKNOWN", "Stranger", "2:5020/3", "All", "2:5020/1", "Nobody asked", "Bad.\n", true,
         "Unknown"},
        {"", "Boris", "2:5020/3", "Test Sysop", "2:5020/1", "Netmail one", "Short.\n", true, ""},
    };
    for (const auto& p : postings) {
        ASSERT_NO_FATAL_FAILURE(Post(p));
    }
    std::ifstream in(prefs_);
    const std::string rewritten((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    ASSERT_NE(rewritten.find("\"SU.AUTO\""), std::string::npos) << "crashmail added the area";
    ASSERT_NE(rewritten.find("UNCONFIRMED"), std::string::npos);

    const auto before = dir_.Snapshot();
    ASSERT_NO_FATAL_FAILURE(LoadHost({{"crashmailcfg.dll", CRASHMAILCFG_DLL},
                                      {"areabase.dll", AREABASE_DLL},
                                      {"postbox.dll", POSTBOX_DLL}},
                                     "[crashmailcfg]\nfile=" + prefs_ + "\n"));

    struct Want {
        const char* name;
        const char* description;
        int kind;
        const char* baseType;
        int total;            // -1: no base serves it
        const char* subject;  // of the first message
    };
    std::vector<Want> want = {
        {"NETMAIL", "", KORVINA_AREA_NETMAIL, "MSG", 1, "Netmail one"},
        {"BAD", "Bad mail", KORVINA_AREA_BAD, "JAM", 1, "Nobody asked"},
        {"RU.TEST", "Testing", KORVINA_AREA_ECHO, "JAM", 2, "First test"},
        {"SU.GENERAL", "General talk", KORVINA_AREA_ECHO, "JAM", 1, "General"},
        {"R50.SYSOP", "", KORVINA_AREA_ECHO, "Passthrough", -1, nullptr},
        {"MY.NOTES", "", KORVINA_AREA_LOCAL, "JAM", -1, nullptr},
        {"SU.AUTO", "", KORVINA_AREA_ECHO, "JAM", 1, "Auto-added"},
    };
    if (!fs::exists(POSTBOX_DLL))
        want[0].total = -1;
    ASSERT_EQ(host_->EchoCount(), static_cast<int>(want.size()));
    for (int i = 0; i < host_->EchoCount(); ++i) {
        const Want& w = want[static_cast<size_t>(i)];
        SCOPED_TRACE(w.name);
        EXPECT_STREQ(host_->Echo(i)->name, w.name);
        EXPECT_STREQ(host_->Echo(i)->description, w.description);
        AreaInfo info{};
        info.size = sizeof info;
        ASSERT_EQ(host_->GetAreaInfo(i, &info), 1);
        EXPECT_EQ(info.kind, w.kind);
        EXPECT_STREQ(info.baseType, w.baseType);
        EXPECT_EQ(info.address.net, 5020);
        EXPECT_EQ(info.address.node, 1);
        EXPECT_EQ(host_->TotalMessages(w.name), w.total);
        if (!w.subject)
            continue;
        ASSERT_EQ(host_->SelectEcho(w.name), 1);
        // The first message by number; crashmail keeps 1.msg of the netmail
        // area as its high-water mark, with nothing in it.
        const MessageRecord* m = nullptr;
        for (int n = 1; n <= w.total + 1 && !(m && m->subject[0]); ++n)
            m = host_->GetMessage(n, 1);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->subject, w.subject);
        ASSERT_NE(m->text, nullptr);
    }

    // Reading wrote nothing the tosser keeps: only the user's own last-read
    // records changed, and the netmail lastread.
    auto after = SnapshotAfterUnload();
    for (auto it = after.begin(); it != after.end();) {
        const std::string& path = it->first;
        const bool own = path.size() > 4 && (path.compare(path.size() - 4, 4, ".jlr") == 0 ||
                                             path.compare(path.size() - 9, 9, "/lastread") == 0);
        if (!own) {
            ++it;
            continue;
        }
        if (before.count(path))
            it->second = before.at(path), ++it;
        else
            it = after.erase(it);
    }
    EXPECT_EQ(after, before);
}

// The header's facts and the charsets, as crashmail stored what crashwrite
// made: the dates and attributes in the packets are what MessageInfo gives
// (JAM: crashmail keeps the written clock as it stands; *.msg: the date
// field), and a KOI8-R and a UTF-8 message, each with its CHRS kludge, read
// as Cyrillic next to a CP866 one that names no charset.
struct PacketFacts {
    std::string date;  // the packed message's 20-byte date field
    uint16_t attributes = 0;
};

PacketFacts FirstMessageOf(const std::vector<uint8_t>& packet) {
    PacketFacts f;
    if (packet.size() < 58 + 34)
        return f;
    const uint8_t* m = packet.data() + 58;  // behind the packet header
    f.attributes = static_cast<uint16_t>(m[10] | (m[11] << 8));
    f.date.assign(reinterpret_cast<const char*>(m + 14),
                  strnlen(reinterpret_cast<const char*>(m + 14), 20));
    return f;
}

// "24 Dec 26  10:10:44" read by hand, as seconds of those calendar fields.
uint32_t CalendarSeconds(const std::string& date) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int day = 0, year = 0, h = 0, mi = 0, sec = 0;
    char month[4] = {};
    if (std::sscanf(date.c_str(), "%d %3s %d %d:%d:%d", &day, month, &year, &h, &mi, &sec) != 6)
        return 0;
    tm t{};
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(month, months[i]) == 0)
            t.tm_mon = i;
    t.tm_year = (year < 80 ? 2000 + year : 1900 + year) - 1900;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = sec;
    return static_cast<uint32_t>(timegm(&t));
}

std::string Decoded(const char* bytes, const korvina::letterpad::CharsetChoice& charset) {
    return korvina::letterpad::DecodeToUtf8(bytes, charset.iconvName);
}

TEST_F(CrashmailTest, HeaderFactsAndCharsetsAsTheTosserWroteThem) {
    const std::string cp866 = "\x8F\xE0\xA8\xA2\xA5\xE2";  // "Привет"
    const std::string koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";   // the same in KOI8-R
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string box = "\xC9\xCD\xCD\xBB\n\xBA\xB0\xB1\xBA\n\xC8\xCD\xCD\xBC\n";  // CP866
    const Posting postings[] = {
        {"RU.TEST", cp866 + " 866", "2:5020/2", "All", "2:5020/1", cp866, cp866 + "\n" + box, true,
         "Dos"},
        {"RU.TEST", koi8 + " KOI", "2:5020/2", "All", "2:5020/1", koi8,
         "\x01"
         "CHRS: KOI8-R 2\n" +
             koi8 + "\n",
         true, "Unix"},
        {"RU.TEST", utf8 + " UTF", "2:5020/3", "All", "2:5020/1", utf8,
         "\x01"
         "CHRS: UTF-8 4\n" +
             utf8 + "\n",
         true, "Modern"},
        {"", "Olga", "2:5020/2", "Test Sysop", "2:5020/1", "Files for you", "See the file.\n", true,
         ""},
    };
    std::vector<PacketFacts> facts;
    for (const Posting& p : postings) {
        std::vector<uint8_t> packet;
        ASSERT_NO_FATAL_FAILURE(Post(p, &packet));
        facts.push_back(FirstMessageOf(packet));
        ASSERT_FALSE(facts.back().date.empty());
    }
    fx::FastEchoLayout cfg;
    cfg.areas = {{"RU.TEST", "d:\\fido\\jam\\rutest", "Testing"}};
    ASSERT_TRUE(fx::WriteFastEchoConfig(d_ + "/fido/fe/fastecho.cfg", cfg));
    LoadHost();
    ASSERT_EQ(host_->SelectEcho("RU.TEST"), 1);

    // The attribute words crashmail stored, read from its header file by hand.
    std::ifstream jhr(d_ + "/fido/jam/rutest.jhr", std::ios::binary);
    const std::vector<uint8_t> headers(std::istreambuf_iterator<char>(jhr), {});
    std::vector<uint32_t> stored;
    for (size_t at = 1024; at + 76 <= headers.size();) {
        auto u32 = [&](size_t o) {
            return uint32_t(headers[at + o]) | uint32_t(headers[at + o + 1]) << 8 |
                   uint32_t(headers[at + o + 2]) << 16 | uint32_t(headers[at + o + 3]) << 24;
        };
        stored.push_back(u32(52));
        at += 76 + u32(8);
    }
    ASSERT_EQ(stored.size(), 3u);

    const char* const kludges[] = {"", "KOI8-R 2", "UTF-8 4"};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        MessageInfo info{};
        info.size = sizeof info;
        ASSERT_EQ(host_->GetMessageInfo(n, &info), 1);
        EXPECT_EQ(info.position, n);
        EXPECT_EQ(info.count, 3);
        EXPECT_EQ(info.written, CalendarSeconds(facts[n - 1].date)) << facts[n - 1].date;
        EXPECT_EQ(info.attributes, stored[n - 1]);
        EXPECT_TRUE(info.attributes & KORVINA_MSG_TYPEECHO);
        EXPECT_NE(info.arrived, 0u) << "crashmail stamps the toss";
        EXPECT_GE(info.arrived, info.written - 60) << "tossed right after writing";
        EXPECT_STREQ(info.charset, kludges[n - 1]);
        EXPECT_EQ(std::string(info.msgid).rfind("2:5020/", 0), 0u) << info.msgid;

        const MessageRecord* m = host_->GetMessage(n, 1);
        ASSERT_NE(m, nullptr);
        korvina::letterpad::CharsetInputs in;
        in.kludge = info.charset;
        in.userDefault = "CP866";
        const auto choice = korvina::letterpad::ChooseCharset(in);
        EXPECT_EQ(Decoded(m->subject, choice), "Привет");
        EXPECT_EQ(Decoded(m->fromName, choice).substr(0, 12), "Привет");
        EXPECT_EQ(Decoded(m->text, choice).rfind("Привет\r", 0), 0u) << Printable(m->text);
        if (n == 1) {
            const std::string table = "╔══╗\r║░▒║\r╚══╝\r";
            EXPECT_EQ(Decoded(m->text, choice).substr(13, table.size()), table);
        }
    }

    ASSERT_EQ(host_->SelectEcho("NetMail"), 1);
    MessageInfo info{};
    info.size = sizeof info;
    // 1.msg is crashmail's high-water mark: the first message is 2.msg.
    ASSERT_EQ(host_->GetMessageInfo(1, &info), 1);
    EXPECT_EQ(info.number, 2);
    EXPECT_EQ(info.written, CalendarSeconds(facts[3].date)) << facts[3].date;
    // The packet's attribute word (crashwrite marks netmail private), as the
    // stored message keeps it, in the JAM meanings.
    EXPECT_EQ(facts[3].attributes & 0x1, 0x1);
    EXPECT_TRUE(info.attributes & KORVINA_MSG_PRIVATE);
    EXPECT_STREQ(info.charset, "");
    EXPECT_EQ(std::string(info.msgid).rfind("2:5020/2", 0), 0u) << info.msgid;
}

}  // namespace

namespace {

// The test's own reader of the JAM format judges the tosser's base sound,
// and finds each kind of damage a torn or half-made update leaves.
TEST_F(CrashmailTest, TheJamCheckerPassesTheTossersBaseAndFindsDamage) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(Post({"RU.TEST", "Ivan Petrov", "2:5020/2", "All", "2:5020/1",
                                      "Check " + std::to_string(i),
                                      "Body " + std::to_string(i) + "\n", true, "Station"}));
    }
    const std::string base = d_ + "/fido/jam/rutest";
    // Debian's build computes JAM's CRCs its own way (see FTN facts).
    const fx::CheckedJamBase sound = fx::CheckJamBase(base, false);
    EXPECT_TRUE(sound.problems.empty()) << sound.problems.front();
    ASSERT_EQ(sound.messages.size(), 3u);
    EXPECT_EQ(sound.activeMessages, 3u);
    EXPECT_EQ(sound.messages[1].Field(fx::kJamSubject), "Check 1");
    EXPECT_EQ(sound.messages[2].text.substr(0, 7), "Body 2\r");
    EXPECT_EQ(fx::JamCrc32("All"), 0xC4E78E22u);

    auto damaged = [&](const char* extension, auto change) {
        const std::string path = base + extension;
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
        in.close();
        const std::vector<char> saved = bytes;
        change(bytes);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
        const auto problems = fx::CheckJamBase(base, false).problems;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(saved.data(), std::streamsize(saved.size()));
        return problems;
    };
    EXPECT_FALSE(damaged(".jhr", [](std::vector<char>& b) { b.resize(b.size() - 10); }).empty())
        << "a torn last header";
    EXPECT_FALSE(damaged(".jhr", [](std::vector<char>& b) { b.insert(b.end(), 40, 'x'); }).empty())
        << "garbage after the last header";
    EXPECT_FALSE(damaged(".jdx", [](std::vector<char>& b) { b.resize(b.size() - 8); }).empty())
        << "a message without its index record";
    EXPECT_FALSE(damaged(".jhr", [](std::vector<char>& b) { b[12] = 7; }).empty())
        << "ActiveMsgs off";
    EXPECT_FALSE(damaged(".jdt", [](std::vector<char>& b) { b.resize(b.size() / 2); }).empty())
        << "a text cut off";
    EXPECT_TRUE(fx::CheckJamBase(base, false).problems.empty());
}

// What maintenance and the tosser leave in the bases: crashmaint MAINT marks
// old messages deleted (and counts wrong: its ActiveMsgs is one short of the
// headers left, so the header walk is the truth), crashmail keeps its
// high-water mark as 1.msg of the netmail area, and a message seen by many
// systems has several SEEN-BY and PATH subfields.
TEST_F(CrashmailTest, DeletedMessagesTheHighWaterMarkAndEverySeenByLine) {
    extraPrefs_ = "AREA \"TEST.DELETED\" 2:5020/1.0 JAM \"" + d_ + "/fido/jam/testdel\"\n" +
                  "EXPORT 2:5020/2.0 2:5020/3.0\nKEEPNUM 3\n" +
                  "AREA \"RU.SEEN\" 2:5020/1.0 JAM \"" + d_ +
                  "/fido/jam/seen\"\nEXPORT 2:5020/2.0 2:5020/3.0\nMSG_HIGHWATER\n";
    WritePrefs();
    for (int i = 1; i <= 5; ++i) {
        ASSERT_NO_FATAL_FAILURE(
            Post({"TEST.DELETED", "Ivan " + std::to_string(i), "2:5020/2", "All", "2:5020/1",
                  "Subj " + std::to_string(i), "Body " + std::to_string(i) + "\n", true, "Orig"}));
    }
    std::string seenBy = "SEEN-BY: 5020/2";
    for (int n = 100; n < 140; ++n)
        seenBy += " " + std::to_string(n);
    ASSERT_NO_FATAL_FAILURE(Post(
        {"RU.SEEN", "Ivan", "2:5020/2", "All", "2:5020/1", "Seen",
         "Hello seen\n" + seenBy + "\nSEEN-BY: 5030/1 2 3\n\x01PATH: 5030/1\n\x01PATH: 5020/2\n",
         false, "Orig"}));
    ASSERT_NO_FATAL_FAILURE(Post(
        {"", "Olga", "2:5020/2.7", "Test Sysop", "2:5020/1", "Netmail one", "Hello.\n", true, ""}));
    ASSERT_EQ(Maintain(FindProgram("crashmaint"), {"MAINT"}), 0);
    ASSERT_EQ(Maintain(crashmail_, {"SCAN"}), 0);
    const auto jhr = Bytes(d_ + "/fido/jam/testdel.jhr");
    ASSERT_GE(jhr.size(), 1024u);
    ASSERT_EQ(korvina::platform::LoadU32(&jhr[12]), 3u) << "crashmaint's ActiveMsgs";
    ASSERT_TRUE(fs::exists(d_ + "/fido/mail/kelmo/1.msg")) << "the high-water mark";
    WriteAreas({{"TEST.DELETED", "d:\\fido\\jam\\testdel"}, {"RU.SEEN", "d:\\fido\\jam\\seen"}});
    const auto before = dir_.Snapshot();
    ASSERT_NO_FATAL_FAILURE(LoadHost());

    // The one message crashmaint flagged is neither counted nor reached.
    EXPECT_EQ(host_->TotalMessages("TEST.DELETED"), 4);
    EXPECT_EQ(host_->UnreadMessages("TEST.DELETED"), 4);
    ASSERT_EQ(host_->SelectEcho("TEST.DELETED"), 1);
    EXPECT_EQ(Subjects(), (std::vector<std::string>{"Subj 2", "Subj 3", "Subj 4", "Subj 5"}));
    EXPECT_EQ(host_->Move(5, 0), -1);

    // Every SEEN-BY and PATH line, in the order the tosser stored them.
    ASSERT_EQ(host_->SelectEcho("RU.SEEN"), 1);
    const MessageRecord* m = host_->GetMessage(1, 1);
    ASSERT_NE(m, nullptr);
    const std::string text = m->text;
    // The tosser's own SEEN-BY (it adds its links), cut into lines as it
    // stored them, then both PATH lines.
    auto nets = [](int from, int to) {
        std::string out;
        for (int n = from; n < to; ++n)
            out += " " + std::to_string(n);
        return out;
    };
    const std::string tail = "\x01SEEN-BY: 5020/1 2 3" + nets(100, 114) + "\r" +
                             "\x01SEEN-BY: 5020/114" + nets(115, 130) + "\r" +
                             "\x01SEEN-BY: 5020/130" + nets(131, 140) + " 5030/1 2 3\r" +
                             "\x01PATH: 5030/1\r\x01PATH: 5020/2 1\r";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << Printable(text);
    EXPECT_EQ(m->from.zone, 2);
    EXPECT_EQ(m->from.node, 2);

    // The high-water mark is no message.
    ASSERT_EQ(host_->SelectEcho("NetMail"), 1);
    EXPECT_EQ(host_->TotalMessages(nullptr), 1);
    EXPECT_EQ(Subjects(), std::vector<std::string>{"Netmail one"});

    // Nothing was written but what was shown: the one message of RU.SEEN.
    auto after = SnapshotAfterUnload();
    const std::string jlr = d_ + "/fido/jam/seen.jlr";
    EXPECT_EQ(after.at(jlr).bytes, fx::JamLastReadRecord({"Fred Sample", 1, 1}));
    after[jlr] = before.at(jlr);
    EXPECT_EQ(after, before);
}

// A netmail to one of the system's points: crashmail keeps the points of
// both ends in FMPT and TOPT, and the reader shows both addresses whole.
TEST_F(CrashmailTest, NetmailBetweenPointsKeepsBothPoints) {
    extraPrefs_ = "AKA 2:5020/1.5\n";
    WritePrefs();
    ASSERT_NO_FATAL_FAILURE(Post({"", "Olga", "2:5020/2.7", "Point Five", "2:5020/1.5",
                                  "Point to point", "Hello, point.\n", true, ""}));
    WriteAreas({});
    ASSERT_NO_FATAL_FAILURE(LoadHost());
    ASSERT_EQ(host_->SelectEcho("NetMail"), 1);
    ASSERT_EQ(host_->TotalMessages(nullptr), 1);
    const MessageRecord* m = host_->GetMessage(1, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->subject, "Point to point");
    ASSERT_NE(m->text, nullptr);
    const std::string text = m->text;
    const std::string soh = "\x01";
    EXPECT_NE(text.find(soh + "FMPT 7\r"), std::string::npos) << Printable(text);
    EXPECT_NE(text.find(soh + "TOPT 5\r"), std::string::npos) << Printable(text);
    const FtnAddress from{2, 5020, 2, 7}, to{2, 5020, 1, 5};
    EXPECT_EQ(std::memcmp(&m->from, &from, sizeof from), 0)
        << m->from.zone << ":" << m->from.net << "/" << m->from.node << "." << m->from.point;
    EXPECT_EQ(std::memcmp(&m->to, &to, sizeof to), 0)
        << m->to.zone << ":" << m->to.net << "/" << m->to.node << "." << m->to.point;
}

// Where reading stopped is kept across two runs of the reader, as another
// JAM reader with the same user name would find it; a deletion leaves a base
// that the tosser goes on tossing into, and the reader reads what it added.
TEST_F(CrashmailTest, ReadingIsKeptAndDeletingLeavesABaseTheTosserTossesInto) {
    for (int i = 1; i <= 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(Post({"RU.TEST", "Ivan", "2:5020/2", "All", "2:5020/1",
                                      "Echo " + std::to_string(i), "Text\n", true, "Orig"}));
    }
    for (int i = 1; i <= 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(Post({"", "Boris", "2:5020/3", "Test Sysop", "2:5020/1",
                                      "Net " + std::to_string(i), "Text\n", true, ""}));
    }
    WriteAreas({{"RU.TEST", "d:\\fido\\jam\\rutest"}});
    ASSERT_NO_FATAL_FAILURE(LoadHost());
    EXPECT_EQ(host_->UnreadMessages("RU.TEST"), 3) << "never read: all unread";
    ASSERT_EQ(host_->SelectEcho("RU.TEST"), 1);
    EXPECT_EQ(host_->CurrentMessageNumber(nullptr), 1);
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(host_->Move(n, 0), n);
        ASSERT_NE(host_->GetMessage(0, 1), nullptr);
    }
    EXPECT_EQ(host_->DeleteMessage(2), KORVINA_SAVE_OK);
    EXPECT_EQ(Subjects(), (std::vector<std::string>{"Echo 1", "Echo 3"}));
    ASSERT_EQ(host_->SelectEcho("NetMail"), 1);
    ASSERT_EQ(host_->Move(1, 0), 1);
    ASSERT_NE(host_->GetMessage(0, 1), nullptr);
    EXPECT_EQ(host_->DeleteMessage(2), KORVINA_SAVE_OK);
    EXPECT_EQ(Subjects(), (std::vector<std::string>{"Net 1", "Net 3"}));
    UnloadHost();

    const std::string base = d_ + "/fido/jam/rutest";
    EXPECT_EQ(Bytes(base + ".jlr"), fx::JamLastReadRecord({"Fred Sample", 2, 2}));
    EXPECT_EQ(Bytes(d_ + "/fido/mail/kelmo/lastread"), (std::vector<uint8_t>{2, 0}));
    EXPECT_FALSE(fs::exists(d_ + "/fido/mail/kelmo/3.msg"));
    auto checked = fx::CheckJamBase(base, false);
    EXPECT_TRUE(checked.problems.empty()) << checked.problems.front();
    EXPECT_EQ(checked.activeMessages, 2u);
    ASSERT_NE(checked.Number(2), nullptr);
    EXPECT_TRUE(checked.Number(2)->Deleted());

    // The tosser tosses on, into the same base and directory.
    for (int i = 4; i <= 5; ++i) {
        ASSERT_NO_FATAL_FAILURE(Post({"RU.TEST", "Petr", "2:5020/3", "All", "2:5020/1",
                                      "Echo " + std::to_string(i), "Text\n", true, "Orig"}));
    }
    ASSERT_NO_FATAL_FAILURE(
        Post({"", "Boris", "2:5020/3", "Test Sysop", "2:5020/1", "Net 4", "Text\n", true, ""}));
    checked = fx::CheckJamBase(base, false);
    EXPECT_TRUE(checked.problems.empty()) << checked.problems.front();
    EXPECT_EQ(checked.activeMessages, 4u);
    EXPECT_EQ(checked.messages.size(), 5u);

    // The second run: fewer unread, starting after the highest one read, and
    // the tosser's new messages after the deleted one.
    ASSERT_NO_FATAL_FAILURE(LoadHost());
    EXPECT_EQ(host_->TotalMessages("RU.TEST"), 4);
    EXPECT_EQ(host_->UnreadMessages("RU.TEST"), 3);
    ASSERT_EQ(host_->SelectEcho("RU.TEST"), 1);
    EXPECT_EQ(host_->CurrentMessageNumber(nullptr), 2);
    EXPECT_EQ(Subjects(), (std::vector<std::string>{"Echo 1", "Echo 3", "Echo 4", "Echo 5"}));
    EXPECT_EQ(host_->UnreadMessages("NetMail"), 2);
    ASSERT_EQ(host_->SelectEcho("NetMail"), 1);
    EXPECT_EQ(host_->CurrentMessageNumber(nullptr), 2);
    EXPECT_EQ(Subjects(), (std::vector<std::string>{"Net 1", "Net 3", "Net 4"}));
}

}  // namespace

namespace {

// The reader stays open while crashmail tosses: the counts the echo list
// asks again (in the window, now and then while it is in sight) see every
// message tossed since, in the echo area and the netmail, through the real
// plug-ins that stayed loaded; the area being read reaches the new messages
// on the idle tick without losing the message read.
TEST_F(CrashmailTest, CountsAskedAgainSeeWhatTheTosserAddedWhileTheReaderWasOpen) {
    const Posting echo = {
        "RU.TEST", "Ivan", "2:5020/2", "All", "2:5020/1", "Before", "Before the reader opened.\n",
        true,      "Early"};
    const Posting net = {"",           "Olga", "2:5020/2", "Test Sysop", "2:5020/1", "Netmail",
                         "For you.\n", true,   ""};
    ASSERT_NO_FATAL_FAILURE(Post(echo));
    ASSERT_NO_FATAL_FAILURE(Post(net));
    fx::FastEchoLayout cfg;
    cfg.areas = {{"RU.TEST", "d:\\fido\\jam\\rutest", "Testing"}};
    ASSERT_TRUE(fx::WriteFastEchoConfig(d_ + "/fido/fe/fastecho.cfg", cfg));
    LoadHost();
    // At the echo list: no echo is current.
    const int echoBefore = host_->TotalMessages("RU.TEST");
    const int netBefore = host_->TotalMessages("NetMail");
    ASSERT_EQ(echoBefore, 1);
    ASSERT_GE(netBefore, 1);

    for (int i = 0; i < 5; ++i) {
        Posting more = echo;
        more.subject = "While open " + std::to_string(i);
        ASSERT_NO_FATAL_FAILURE(Post(more));
    }
    ASSERT_NO_FATAL_FAILURE(Post(net));
    EXPECT_EQ(host_->TotalMessages("RU.TEST"), echoBefore + 5);
    EXPECT_EQ(host_->UnreadMessages("RU.TEST"), echoBefore + 5);
    EXPECT_EQ(host_->TotalMessages("NetMail"), netBefore + 1);
    // Entering the area reaches the new messages.
    ASSERT_EQ(host_->SelectEcho("RU.TEST"), 1);
    EXPECT_EQ(Subjects(),
              (std::vector<std::string>{"Before", "While open 0", "While open 1", "While open 2",
                                        "While open 3", "While open 4"}));

    // Reading the area while the tosser goes on: the idle tick finds the new
    // messages, the message read stays the current one, and moving on
    // reaches what was tossed.
    ASSERT_EQ(host_->Move(3, 0), 3);
    for (int i = 5; i < 7; ++i) {
        Posting more = echo;
        more.subject = "While open " + std::to_string(i);
        ASSERT_NO_FATAL_FAILURE(Post(more));
    }
    EXPECT_EQ(host_->TotalMessages(nullptr), 6);
    host_->Idle(static_cast<int>(std::time(nullptr)));
    EXPECT_EQ(host_->TotalMessages(nullptr), 8);
    EXPECT_EQ(host_->CurrentMessageNumber(nullptr), 3);
    const MessageRecord* current = host_->GetMessage(0, 0);
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->subject, "While open 1");
    ASSERT_EQ(host_->Move(8, 0), 8);
    const MessageRecord* last = host_->GetMessage(0, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->subject, "While open 6");
}

// Korvina's reply in a JAM area between the tosser's messages: the base
// stays sound, the tosser's next messages follow the reply, and the reader
// The count cache over bases the tosser writes: a toss is walked from the
// last header counted on, maintenance and packing walk the base again, and
// every count is what entering the base lists.
TEST_F(CrashmailTest, TheCountCacheFollowsTossesMaintenanceAndPacking) {
    extraPrefs_ = "AREA \"TEST.COUNT\" 2:5020/1.0 JAM \"" + d_ +
                  "/fido/jam/testcount\"\nEXPORT 2:5020/2.0 2:5020/3.0\nKEEPNUM 4\n";
    WritePrefs();
    const std::string base = d_ + "/fido/jam/testcount";
    int posted = 0;
    auto post = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const std::string k = std::to_string(++posted);
            ASSERT_NO_FATAL_FAILURE(Post({"TEST.COUNT", "Ivan " + k, "2:5020/2", "All", "2:5020/1",
                                          "Subj " + k, "Body " + k + "\n", true, "Orig"}));
        }
    };
    // Older than the cache's wait for a changed file to settle.
    auto age = [&] {
        const time_t when = std::time(nullptr) - 3600;
        const timeval times[2] = {{when, 0}, {when, 0}};
        for (const char* ext : {".jhr", ".jdx", ".jdt", ".jlr"})
            ::utimes((base + ext).c_str(), times);
    };
    auto entered = [&] {
        korvina::jam::CJamBase jam;
        EchoInfo echo{};
        std::snprintf(echo.name, sizeof echo.name, "TEST.COUNT");
        std::snprintf(echo.path, sizeof echo.path, "%s", base.c_str());
        EXPECT_TRUE(jam.Open(&echo, "Sysop"));
        jam.ReadMessage(0, false);
        return jam.MessageCount();
    };
    korvina::jam::CountCache cache(d_ + "/cache/jam-counts");
    // The count, checked against entering the base and how it was got.
    auto expect = [&](korvina::jam::CountCache::Answer answer) {
        const auto summary = cache.Summarize(base);
        EXPECT_TRUE(summary);
        EXPECT_EQ(cache.LastAnswer(), answer);
        const uint32_t total = summary ? summary->live.Count() : 0;
        EXPECT_EQ(total, entered());
        return total;
    };
    using Answer = korvina::jam::CountCache::Answer;

    ASSERT_NO_FATAL_FAILURE(post(3));
    age();
    EXPECT_EQ(expect(Answer::Walked), 3u);
    EXPECT_EQ(expect(Answer::Remembered), 3u);
    ASSERT_NO_FATAL_FAILURE(post(3));
    EXPECT_EQ(expect(Answer::Appended), 6u);
    age();
    // KEEPNUM: maintenance marks the oldest deleted in place.
    ASSERT_EQ(Maintain(FindProgram("crashmaint"), {"MAINT"}), 0);
    const uint32_t kept = expect(Answer::Walked);
    EXPECT_LT(kept, 6u);
    age();
    ASSERT_EQ(Maintain(FindProgram("crashmaint"), {"PACK"}), 0);
    EXPECT_EQ(expect(Answer::Walked), kept);
    age();
    EXPECT_EQ(expect(Answer::Remembered), kept);
    ASSERT_NO_FATAL_FAILURE(post(1));
    EXPECT_EQ(expect(Answer::Appended), kept + 1);
    // Maintenance and a toss between two counts: the base only grew, but
    // the messages maintenance deleted in place are not counted.
    age();
    EXPECT_EQ(expect(Answer::Walked), kept + 1);
    ASSERT_NO_FATAL_FAILURE(post(4));
    age();
    EXPECT_EQ(expect(Answer::Appended), kept + 5);
    ASSERT_EQ(Maintain(FindProgram("crashmaint"), {"MAINT"}), 0);
    ASSERT_NO_FATAL_FAILURE(post(1));
    age();
    EXPECT_LT(expect(Answer::Walked), kept + 6);
}

// reads all of them.
TEST_F(CrashmailTest, TheTosserGoesOnWritingIntoABaseAfterAReply) {
    for (const char* subject : {"Tea", "Coffee"}) {
        ASSERT_NO_FATAL_FAILURE(Post({"RU.TEST", "Ivan Petrov", "2:5020/2", "All", "2:5020/1",
                                      subject, "What do you drink?\n", true, "Station"}));
    }
    const std::string base = d_ + "/fido/jam/rutest";
    const std::string settings =
        "[korvina]\nname=Test Sysop\naka1=2:5020/1\n[crashmailcfg]\nfile=" + prefs_ + "\n";
    const PluginList plugins = {{"crashmailcfg.dll", CRASHMAILCFG_DLL},
                                {"areabase.dll", AREABASE_DLL},
                                {"creation_hook.dll", CREATION_HOOK_DLL}};
    ASSERT_NO_FATAL_FAILURE(LoadHost(plugins, settings));
    ASSERT_EQ(host_->SelectEcho("RU.TEST"), 1);
    ASSERT_EQ(host_->TotalMessages(nullptr), 2);
    MessageInfo answered{};
    answered.size = sizeof answered;
    ASSERT_EQ(host_->GetMessageInfo(1, &answered), 1);
    ASSERT_NE(answered.msgid[0], 0);

    ASSERT_EQ(host_->BeginCreateMessage(), 0);
    korvina::composer::NewMessageLines lines;
    lines.fromAddress = "2:5020/1";
    lines.serial = 0x5eed0001;
    lines.reply = QString::fromLatin1(answered.msgid);
    lines.chrs = "CP866 2";
    lines.echomail = true;
    lines.origin = "The reader";
    lines.body = "Hello Ivan!\n\n IP> What do you drink?\n\nTea.\n";
    const std::string text = korvina::composer::BuildMessageText(lines).toStdString();
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    MessageRecord reply{};
    reply.from = {2, 5020, 1, 0};
    std::strcpy(reply.fromName, "Test Sysop");
    std::strcpy(reply.toName, "Ivan Petrov");
    std::strcpy(reply.subject, "Re: Tea");
    reply.text = buffer.data();
    ASSERT_EQ(host_->SaveMessage(&reply, 0), 0);
    EXPECT_EQ(host_->TotalMessages(nullptr), 3);
    host_->Unload();
    host_.reset();

    const fx::CheckedJamBase after = fx::CheckJamBase(base, false);
    EXPECT_TRUE(after.problems.empty()) << after.problems.front();
    ASSERT_EQ(after.messages.size(), 3u);
    EXPECT_EQ(after.messages[2].replyTo, after.messages[0].number);
    EXPECT_EQ(after.messages[0].reply1st, after.messages[2].number);

    // The tosser tosses on into the same base.
    for (const char* subject : {"Juice", "Water"}) {
        ASSERT_NO_FATAL_FAILURE(Post({"RU.TEST", "Petr", "2:5020/3", "All", "2:5020/1", subject,
                                      "And now?\n", true, "Other station"}));
    }
    const fx::CheckedJamBase tossed = fx::CheckJamBase(base, false);
    EXPECT_TRUE(tossed.problems.empty()) << tossed.problems.front();
    ASSERT_EQ(tossed.messages.size(), 5u);
    std::vector<std::string> subjects;
    std::vector<uint32_t> numbers;
    for (const auto& m : tossed.messages) {
        subjects.push_back(m.Field(fx::kJamSubject));
        numbers.push_back(m.number);
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"Tea", "Coffee", "Re: Tea", "Juice", "Water"}));
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4, 5}));

    for (const auto& entry : fs::directory_iterator(d_ + "/fido/run/plugins"))
        fs::remove(entry.path());
    cwd_.reset();
    ASSERT_NO_FATAL_FAILURE(LoadHost(plugins, settings));
    ASSERT_EQ(host_->SelectEcho("RU.TEST"), 1);
    ASSERT_EQ(host_->TotalMessages(nullptr), 5);
    for (int n = 1; n <= 5; ++n) {
        const MessageRecord* m = host_->GetMessage(n, 1);
        ASSERT_NE(m, nullptr) << n;
        EXPECT_EQ(m->subject, subjects[size_t(n - 1)]) << n;
    }
    const MessageRecord* mine = host_->GetMessage(3, 1);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(std::string(mine->text).find("Tea.\r--- Korvina "), std::string::npos);
}

}  // namespace

// Netmail from one system to another, through crashmail on both: system A,
// a point, writes a netmail with the reader's real plug-ins through the
// host's creation path; crashmail SCAN on A packs it for its boss B (a ROUTE
// line); crashmail on B tosses it into B's netmail directory, where the
// reader's plug-ins on B read it back unchanged.
namespace {

struct System {
    std::string root, prefs, netmail, outbound, inbound;
};

// A crashmail.prefs of one system: its AKA, the other system as its node,
// and for the point a route of everything to its boss.
System MakeSystem(const std::string& root, const std::string& sysop, const std::string& aka,
                  const std::string& other, bool routeToOther) {
    System s{root, root + "/crashmail.prefs", root + "/netmail", root + "/out", root + "/in"};
    for (const std::string& d : {s.netmail, s.outbound, s.inbound, root + "/tmp"})
        fs::create_directories(d);
    std::ofstream p(s.prefs);
    p << "SYSOP \"" << sysop << "\"\n"
      << "LOGFILE \"" << root << "/crashmail.log\"\nLOGLEVEL 3\nDEFAULTZONE 2\n"
      << "INBOUND \"" << s.inbound << "\"\nOUTBOUND \"" << s.outbound << "\"\n"
      << "TEMPDIR \"" << root << "/tmp\"\nCREATEPKTDIR \"" << root << "/tmp\"\n"
      << "PACKETDIR \"" << s.outbound << "\"\nSTATSFILE \"" << root << "/stats\"\n"
      << "AKA " << aka << "\nDOMAIN \"FidoNet\"\n"
      << "NODE " << other << " \"\" \"\"\n"
      << "NETMAIL \"NETMAIL\" " << aka << " MSG \"" << s.netmail << "\"\n";
    if (routeToOther)
        p << "ROUTE \"*\" \"" << other << "\" " << aka << "\n";
    return s;
}

class TwoSystemsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        crashmail_ = FindProgram("crashmail");
        if (crashmail_.empty())
            GTEST_SKIP() << "crashmail is not installed (Debian package crashmail)";
    }
    void TearDown() override { Unload(); }

    // The reader on one system: its areas from that system's crashmail.prefs.
    void Load(const System& s, const std::string& user, const std::string& aka) {
        const std::string run = s.root + "/reader";
        fs::create_directories(run + "/plugins");
        const std::pair<const char*, const char*> plugins[] = {
            {"crashmailcfg.dll", CRASHMAILCFG_DLL},
            {"postbox.dll", POSTBOX_DLL},
            {"creation_hook.dll", CREATION_HOOK_DLL},
        };
        std::string list;
        for (const auto& [name, path] : plugins) {
            fs::create_symlink(path, run + "/plugins/" + name);
            list += std::string(name) + "\n";
        }
        std::ofstream(run + "/plugins.cfg") << list;
        std::ofstream(run + "/korvina.cfg") << "[korvina]\nname=" << user << "\naka1=" << aka
                                            << "\n[crashmailcfg]\nfile=" << s.prefs << "\n";
        korvina::SetSettingsPathForTesting(run + "/korvina.cfg");
        cwd_.emplace(run);
        host_ = std::make_unique<korvina::PluginHost>();
        host_->Load("plugins");
    }
    void Unload() {
        if (host_)
            host_->Unload();
        host_.reset();
    }

    korvina::fixtures::ScratchDir dir_;
    std::string crashmail_;
    std::optional<korvina::fixtures::ScopedCurrentDirectory> cwd_;
    std::unique_ptr<korvina::PluginHost> host_;
};

TEST_F(TwoSystemsTest, NetmailWrittenOnThePointReachesItsBossIntact) {
    const System a =
        MakeSystem(dir_.path() + "/a", "Pavel Kelmo", "2:5020/1234.5", "2:5020/1234.0", true);
    const System b =
        MakeSystem(dir_.path() + "/b", "Max Brown", "2:5020/1234.0", "2:5020/1234.5", false);

    // A has had mail from its boss before (received, so not sent on).
    korvina::fixtures::StoredMessage old;
    old.from = "Max Brown";
    old.to = "Pavel Kelmo";
    old.subject = "Point list";
    old.orig = {2, 5020, 1234, 0};
    old.dest = {2, 5020, 1234, 5};
    old.attributes = 0x0001 | 0x0004;  // private, received
    old.msgid = "2:5020/1234 0badf00d";
    old.body = "Is the point list ready?\r";
    ASSERT_TRUE(korvina::fixtures::WriteStoredMessage(a.netmail, 2, old));

    // On A: the message, as the editor makes it, saved through the host.
    ASSERT_NO_FATAL_FAILURE(Load(a, "Pavel Kelmo", "2:5020/1234.5"));
    ASSERT_EQ(host_->SelectEcho("NETMAIL"), 1);
    ASSERT_EQ(host_->BeginCreateMessage(), 0);
    korvina::composer::NewMessageLines lines;
    lines.fromAddress = "2:5020/1234.5";
    lines.serial = korvina::NewMessageId();
    lines.reply = "2:5020/1234 0badf00d";
    lines.chrs = korvina::composer::ChrsValue("CP866");
    lines.tzutcMinutes = 180;
    lines.body = QString::fromUtf8("Hello Max!\n\n MB> Is the point list ready?\n\nЕщё нет.\n");
    const auto text =
        korvina::composer::EncodeExactly(korvina::composer::BuildMessageText(lines), "CP866");
    ASSERT_TRUE(text);
    MessageRecord record{};
    record.from = {2, 5020, 1234, 5};
    record.to = {2, 5020, 1234, 0};
    std::strcpy(record.fromName, "Pavel Kelmo");
    std::strcpy(record.toName, "Max Brown");
    std::strcpy(record.subject, "Re: Point list");
    std::vector<char> buffer(text->begin(), text->end());
    buffer.push_back(0);
    record.text = buffer.data();
    ASSERT_EQ(host_->SaveMessage(&record, KORVINA_MSG_PRIVATE | KORVINA_MSG_KILLSENT), 0);
    Unload();

    // A's tosser packs it for B, B's tosses it.
    const std::string log = dir_.path() + "/crashmail-run.log";
    ASSERT_EQ(RunProgram({crashmail_, "SETTINGS", a.prefs, "SCAN"}, log), 0);
    std::vector<fs::path> packets;
    for (const auto& e : fs::directory_iterator(a.outbound))
        packets.push_back(e.path());
    ASSERT_EQ(packets.size(), 1u) << "crashmail SCAN on A sent nothing; see " << log;
    fs::copy_file(packets[0], b.inbound + "/" + packets[0].stem().string() + ".pkt");
    ASSERT_EQ(RunProgram({crashmail_, "SETTINGS", b.prefs, "TOSS"}, log), 0);

    // On B: the reader finds it with everything as written.
    ASSERT_NO_FATAL_FAILURE(Load(b, "Max Brown", "2:5020/1234"));
    ASSERT_EQ(host_->SelectEcho("NETMAIL"), 1);
    ASSERT_EQ(host_->TotalMessages(nullptr), 1);
    const MessageRecord* got = nullptr;
    for (int n = 1; n <= 3 && !got; ++n)
        if (host_->Move(n, 0) == n)
            got = host_->GetMessage(0, 1);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got->fromName, "Pavel Kelmo");
    EXPECT_STREQ(got->toName, "Max Brown");
    EXPECT_STREQ(got->subject, "Re: Point list");
    // The zones and points travel in INTL, FMPT and TOPT.
    EXPECT_EQ(got->from.zone, 2);
    EXPECT_EQ(got->from.net, 5020);
    EXPECT_EQ(got->from.node, 1234);
    EXPECT_EQ(got->from.point, 5);
    EXPECT_EQ(got->to.zone, 2);
    EXPECT_EQ(got->to.net, 5020);
    EXPECT_EQ(got->to.node, 1234);
    EXPECT_EQ(got->to.point, 0);
    ASSERT_NE(got->text, nullptr);
    const std::string back = got->text;
    using korvina::ftn::FindKludge;
    EXPECT_EQ(
        FindKludge(back, "MSGID").value_or(""),
        "2:5020/1234.5 " + QStringLiteral("%1").arg(lines.serial, 8, 16, QChar('0')).toStdString());
    EXPECT_EQ(FindKludge(back, "REPLY").value_or(""), "2:5020/1234 0badf00d");
    EXPECT_EQ(FindKludge(back, "PID").value_or(""), korvina::composer::ProgramName().toStdString());
    EXPECT_EQ(FindKludge(back, "CHRS").value_or(""), "CP866 2");
    EXPECT_EQ(FindKludge(back, "TZUTC").value_or(""), "0300");
    EXPECT_EQ(FindKludge(back, "FMPT").value_or(""), "5");
    EXPECT_EQ(FindKludge(back, "INTL").value_or(""), "2:5020/1234 2:5020/1234");
    EXPECT_NE(
        back.find("\rHello Max!\r\r MB> Is the point list ready?\r\r\x85\xe9\xf1 \xad\xa5\xe2.\r"),
        std::string::npos)
        << back;
    MessageInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(host_->GetMessageInfo(0, &info), 1);
    EXPECT_TRUE(info.attributes & KORVINA_MSG_PRIVATE);
}

}  // namespace
