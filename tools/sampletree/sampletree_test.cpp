// Runs korvina-sampletree into a fresh directory and reads what it wrote
// back through the real plug-ins of the build: the tosser configuration,
// the JAM bases and the netmail directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/nodelist/nodelist_compiler.h"
#include "korvina/plugin.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "platform/strings.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"
#include "tools/sampletree/sample_mail.h"
#include "tools/sampletree/sample_tree.h"

namespace {

namespace fs = std::filesystem;
using korvina::platform::SharedLibrary;
using korvina::sampletree::SampleEcho;

// The arguments reach a shell unquoted, so callers can pass several words, quotes or a redirection
// of their own. The wait status is unpacked to the exit code, and -1 stands for a run that did not
// exit normally, such as one ended by a signal.
int RunGenerator(const std::string& arguments) {
    const std::string command = std::string(SAMPLETREE_EXE) + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string and no error, so callers have to check the
// content.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The name must match one of the last-read entries that WriteSampleTree puts into the JAM bases;
// the test of the starting message depends on it. The literal lives as long as the program, so a
// plug-in may keep the pointer.
const char* KORVINA_CALL DefaultUserName() {
    return "Fred Sample";
}

// A plug-in of the build, initialised with a services table that names only
// the reader's default user.
struct Plugin {
    // The callback is put into the table before Init sees it. A library that does not load leaves
    // the object usable but empty, so tests check IsLoaded before they call Proc. Without an Init
    // export, or when Init returns 0, initialised stays false.
    explicit Plugin(const char* name) {
        services.HostGetUserName = &DefaultUserName;
        library = SharedLibrary::Load(std::string(PLUGIN_DIR) + "/" + name + ".dll");
        if (!library.IsLoaded())
            return;
        if (auto init = Proc<InitProc>("Init"))
            initialised = init(&services) != 0;
    }
    // Done is called only after an Init that succeeded. The destructor body runs before the
    // members are destroyed, so the library is still loaded at this point.
    ~Plugin() {
        if (auto done = Proc<DoneProc>("Done"); done && initialised)
            done();
    }
    // The cast is unchecked: P has to be the exact function type exported under that name, and a
    // wrong pairing still compiles.
    template <typename P>
    P Proc(const char* name) const {
        return reinterpret_cast<P>(library.Symbol(name));
    }
    // Declared ahead of library and therefore destroyed after it, so the table that Init was given
    // outlives the library object.
    HostServices services{};
    SharedLibrary library;
    bool initialised = false;
};

// The generator runs once for the whole suite and the tests share its tree. They should leave
// drive D as they found it; extra files go beside the tree or into drive F.
class SampleTreeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string made = korvina::fixtures::MakeScratchDirectory("korvina-sampletree-");
        ASSERT_FALSE(made.empty());
        root_ = new fs::path(made);
        // The target does not exist yet, so this run also shows that the program makes the
        // directory itself.
        ASSERT_EQ(RunGenerator((*root_ / "tree").string()), 0);
        // Every DOS path of the tree names drive D.
        setenv("KORVINA_DRIVE_D", (*root_ / "tree" / "d").c_str(), 1);
    }
    // The error_code overload keeps a failed removal from throwing during teardown.
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*root_, ec);
        delete root_;
    }
    static fs::path Drive() { return *root_ / "tree" / "d"; }

    static fs::path* root_;
};
fs::path* SampleTreeTest::root_ = nullptr;

TEST_F(SampleTreeTest, WritesEveryFileOfTheTree) {
    std::vector<fs::path> expected = {Drive() / korvina::sampletree::kFastEchoConfig,
                                      Drive() / korvina::sampletree::kNodelist,
                                      Drive() / korvina::sampletree::kPointlist};
    // The four files are expected for every area, including one that nobody has read: its .jlr
    // must exist even when it is empty.
    for (const auto& area : korvina::sampletree::SampleAreas()) {
        for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
            expected.push_back(Drive() / "fido" / "echo" / (area.file + ext));
        }
    }
    const size_t netmail = korvina::sampletree::SampleNetmail().size();
    // Message files are numbered from 1 without gaps, so three letters would mean 1.msg, 2.msg and
    // 3.msg.
    for (size_t i = 1; i <= netmail; ++i) {
        expected.push_back(Drive() / korvina::sampletree::kNetmailDirectory /
                           (std::to_string(i) + ".msg"));
    }
    expected.push_back(Drive() / korvina::sampletree::kNetmailDirectory / "lastread");
    for (const fs::path& path : expected)
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
    // Only the directory itself is checked, because the nodelist compiler test writes its listing
    // there and may have run before.
    EXPECT_TRUE(fs::is_directory(*root_ / "tree" / "f"));
}

TEST_F(SampleTreeTest, ReportsBadArgumentsAndUnwritableDirectories) {
    // Status 2 means a command line that was refused, status 1 a tree that could not be written.
    // "a b" is split by the shell into two arguments, one too many.
    EXPECT_EQ(RunGenerator(""), 2);
    EXPECT_EQ(RunGenerator("a b"), 2);
    // Options are options, never the name of a directory to make.
    {
        // Relative names resolve against the current directory. Working inside the scratch root
        // keeps a directory made by mistake where the checks below look for it and where teardown
        // removes it.
        const korvina::fixtures::ScopedCurrentDirectory cwd(*root_);
        EXPECT_EQ(RunGenerator("--help >/dev/null"), 0);
        EXPECT_EQ(RunGenerator("-h >/dev/null"), 0);
        EXPECT_EQ(RunGenerator("--verbose"), 2);
        // The shell turns the quotes into an argument that is present but empty, which differs
        // from passing none.
        EXPECT_EQ(RunGenerator("''"), 2);
        EXPECT_FALSE(fs::exists(*root_ / "--help"));
        EXPECT_FALSE(fs::exists(*root_ / "--verbose"));
        EXPECT_EQ(RunGenerator("./-named"), 0) << "a directory may still start with a dash";
        EXPECT_TRUE(fs::is_directory(*root_ / "-named" / "d"));
    }
    // Below a regular file no directory can be made.
    const fs::path blocker = *root_ / "blocker";
    // The temporary stream is closed at the end of this statement, so the regular file is on disk
    // before the generator runs.
    std::ofstream(blocker) << "x";
    EXPECT_EQ(RunGenerator((blocker / "tree").string()), 1);
}

TEST_F(SampleTreeTest, TheTosserConfigurationListsEveryEcho) {
    Plugin tosser("tossersetup");
    ASSERT_TRUE(tosser.library.IsLoaded()) << tosser.library.Error();
    const std::vector<SampleEcho> echoes = korvina::sampletree::SampleEchoes();
    ASSERT_EQ(tosser.Proc<CfgGetEchoesNumberProc>("CfgGetEchoesNumber")(),
              static_cast<int>(echoes.size()));
    // Entries are compared by position, so the plug-in has to keep the order of the file. The path
    // is expected in its DOS form, and the description is compared as CP866 bytes on both sides.
    for (size_t i = 0; i < echoes.size(); ++i) {
        EchoInfo info{};
        tosser.Proc<CfgGetEchoInfoProc>("CfgGetEchoInfo")(static_cast<int>(i), &info);
        EXPECT_STREQ(info.name, echoes[i].tag.c_str());
        EXPECT_STREQ(info.path, echoes[i].dosPath.c_str());
        EXPECT_STREQ(info.description, echoes[i].description.c_str());
    }
}

// The crashmail and husky configurations of the tree list the same areas as
// the FastEcho one, with the netmail area first and descriptions that come
// out as the FastEcho ones do.
TEST_F(SampleTreeTest, TheLinuxTosserConfigurationsListTheSameAreas) {
    struct Source {
        const char* plugin;
        const char* variable;
        const char* file;
    };
    for (const Source& source :
         {Source{"crashmailcfg", "CMCONFIGFILE", korvina::sampletree::kCrashmailPrefs},
          Source{"fidoconfig", "FIDOCONFIG", korvina::sampletree::kFidoconfig}}) {
        SCOPED_TRACE(source.plugin);
        // The variable is set only while the plug-in loads and runs Init, so the configuration has
        // to be found in that time. The optional allows the setting to end before the plug-in
        // does, and the next source starts without it.
        std::optional<korvina::fixtures::ScopedEnv> file;
        file.emplace(source.variable, (Drive() / source.file).c_str());
        Plugin plugin(source.plugin);
        file.reset();
        ASSERT_TRUE(plugin.library.IsLoaded()) << plugin.library.Error();
        const std::vector<SampleEcho> echoes = korvina::sampletree::SampleEchoes();
        // The extra entry is the netmail area at index 0; echo i is therefore read at i + 1.
        ASSERT_EQ(plugin.Proc<CfgGetEchoesNumberProc>("CfgGetEchoesNumber")(),
                  static_cast<int>(echoes.size()) + 1);
        const auto fill = plugin.Proc<CfgGetEchoInfoProc>("CfgGetEchoInfo");
        EchoInfo info{};
        fill(0, &info);
        EXPECT_STREQ(info.name, "NetMail");
        EXPECT_EQ(fs::path(info.path), Drive() / korvina::sampletree::kNetmailDirectory);
        for (size_t i = 0; i < echoes.size(); ++i) {
            fill(static_cast<int>(i) + 1, &info);
            EXPECT_STREQ(info.name, echoes[i].tag.c_str());
            // These plug-ins give host paths, so the DOS path is translated for the comparison:
            // "d:\fido\echo\ru.fido" loses its first three characters and becomes
            // "fido/echo/ru.fido", which is then joined to the drive's directory.
            std::string dos = echoes[i].dosPath.substr(3);  // below d:\ .
            std::replace(dos.begin(), dos.end(), '\\', '/');
            EXPECT_EQ(fs::path(info.path), Drive() / dos);
            EXPECT_STREQ(info.description, echoes[i].description.c_str());
        }
    }
}

TEST_F(SampleTreeTest, JamBasesHoldReadableRussianMail) {
    Plugin jam("areabase");
    ASSERT_TRUE(jam.library.IsLoaded()) << jam.library.Error();
    ASSERT_TRUE(jam.initialised);
    // The procedures share the plug-in's current echo: select has to succeed first, and the count,
    // the position and the messages then belong to that echo.
    const auto select = jam.Proc<MsgBaseSetCurrentEchoProc>("MsgBaseSetCurrentEcho");
    const auto total = jam.Proc<MsgBaseGetTotalMessageNumberProc>("MsgBaseGetTotalMessageNumber");
    const auto current =
        jam.Proc<MsgBaseGetCurrentMessageNumberProc>("MsgBaseGetCurrentMessageNumber");
    const auto get = jam.Proc<MsgBaseGetMessageProc>("MsgBaseGetMessage");
    ASSERT_TRUE(select && total && current && get);

    const auto areas = korvina::sampletree::SampleAreas();
    const auto echoes = korvina::sampletree::SampleEchoes();
    size_t longest = 0;
    // Both lists come from SampleAreas, so one index picks the same area in each: the letters from
    // one, the DOS path from the other.
    for (size_t a = 0; a < areas.size(); ++a) {
        SCOPED_TRACE(echoes[a].tag);
        EchoInfo info{};
        korvina::platform::CopyToField(info.name, sizeof info.name, echoes[a].tag);
        korvina::platform::CopyToField(info.path, sizeof info.path, echoes[a].dosPath);
        ASSERT_NE(select(&info), 0);
        const int count = static_cast<int>(areas[a].letters.size());
        EXPECT_EQ(total(), count);
        // An area nobody has read counts as 0 and opens on message 1. With five letters, a
        // last-read of 2 opens on 3, while a last-read of 5 stays on 5, the upper bound.
        const uint32_t lastRead = areas[a].lastRead.value_or(0);
        // The reader starts after the highest message its user read.
        EXPECT_EQ(current(), std::min(int(lastRead) + 1, count));

        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(n);
            // Message numbers start at 1 and the vector at 0, hence n - 1.
            const korvina::sampletree::Letter& letter = areas[a].letters[n - 1];
            const MessageRecord* record = get(n, 1);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(korvina::platform::OemToAnsi(record->fromName), letter.from);
            EXPECT_EQ(korvina::platform::OemToAnsi(record->subject), letter.subject);
            ASSERT_NE(record->text, nullptr);
            const std::string text = record->text;
            EXPECT_NE(text.find("\x01MSGID: " + letter.fromAddress + " " + letter.msgidSerial),
                      std::string::npos);
            EXPECT_NE(text.find("\x01SEEN-BY: "), std::string::npos);
            EXPECT_NE(text.find("\x01PATH: "), std::string::npos);
            // The literal is split because a hex escape takes in every hex digit that follows:
            // written in one piece, the C of CHRS would become part of the escape.
            EXPECT_NE(text.find("\x01"
                                "CHRS: CP866 2\r"),
                      std::string::npos);
            // Such a letter has no body, so its text must begin with a control line; the checks of
            // body, origin and tearline would not apply.
            if (letter.kludgesOnly) {
                EXPECT_EQ(text[0], '\x01');
                continue;
            }
            // CR line ends only, and the body back in UTF-8 as it was written.
            EXPECT_EQ(text.find('\n'), std::string::npos);
            std::string body = letter.body;
            std::replace(body.begin(), body.end(), '\n', '\r');
            // The body comes first and the control lines follow it, so everything before the first
            // 0x01 byte has to equal the letter. This needs sample bodies that do not contain that
            // byte themselves.
            EXPECT_EQ(korvina::platform::OemToAnsi(text.substr(0, text.find('\x01'))), body);
            EXPECT_NE(text.find("\r * Origin: "), std::string::npos);
            EXPECT_NE(text.find("\r--- "), std::string::npos);
            // The count takes in the control lines as well as the body. The template argument is
            // spelled out because std::count returns a signed type and std::max needs both
            // operands alike.
            longest = std::max<size_t>(longest, std::count(text.begin(), text.end(), '\r'));
        }
    }
    EXPECT_GE(longest, 300u) << "one message should be a few hundred lines long";
}

TEST_F(SampleTreeTest, NetmailDirectoryOpensAfterItsLastReadMessage) {
    // Two plug-ins work together here: postsetup describes the netmail area, and the same EchoInfo
    // is then handed to postbox, which opens the directory it names.
    Plugin area("postsetup");
    Plugin box("postbox");
    ASSERT_TRUE(area.library.IsLoaded()) << area.library.Error();
    ASSERT_TRUE(box.library.IsLoaded()) << box.library.Error();
    EchoInfo info{};
    area.Proc<CfgGetEchoInfoProc>("CfgGetEchoInfo")(0, &info);
    ASSERT_NE(box.Proc<MsgBaseSetCurrentEchoProc>("MsgBaseSetCurrentEcho")(&info), 0)
        << "the netmail area's default path " << info.path << " holds no *.msg";
    const auto netmail = korvina::sampletree::SampleNetmail();
    EXPECT_EQ(box.Proc<MsgBaseGetTotalMessageNumberProc>("MsgBaseGetTotalMessageNumber")(),
              static_cast<int>(netmail.size()));
    // It opens on the first message after the one read last.
    const int first =
        std::min<int>(korvina::sampletree::kNetmailLastRead + 1, static_cast<int>(netmail.size()));
    // With kNetmailLastRead at 2 this is message 3, or the last message if there are fewer than
    // three.
    EXPECT_EQ(box.Proc<MsgBaseGetCurrentMessageNumberProc>("MsgBaseGetCurrentMessageNumber")(),
              first);

    // Number 0 asks for the current message, which is why the result is compared with the letter
    // at first - 1.
    const MessageRecord* record = box.Proc<MsgBaseGetMessageProc>("MsgBaseGetMessage")(0, 1);
    ASSERT_NE(record, nullptr);
    const auto& letter = netmail[static_cast<size_t>(first) - 1].letter;
    EXPECT_EQ(korvina::platform::OemToAnsi(record->subject), letter.subject);
    ASSERT_NE(record->text, nullptr);
    const std::string text = record->text;
    EXPECT_EQ(text.rfind("\x01INTL ", 0), 0u) << "netmail kludges come first";
    // TOPT carries the point number of the addressee, so the letter that opens first has to be one
    // written to point 5.
    EXPECT_NE(text.find("\x01TOPT 5\r"), std::string::npos);
    EXPECT_NE(text.find("\x01MSGID: " + letter.fromAddress), std::string::npos);
}

TEST_F(SampleTreeTest, NodelistAndPointlistAreWellFormed) {
    for (const char* file : {korvina::sampletree::kNodelist, korvina::sampletree::kPointlist}) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadFile(Drive() / file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), '\x1A');
        // The Ctrl-Z is cut off first; otherwise it would be read as one more line and fail the CR
        // check.
        std::istringstream lines(bytes.substr(0, bytes.size() - 1));
        int entries = 0;
        for (std::string line; std::getline(lines, line);) {
            // getline removes the LF but leaves the CR, so even a blank line holds one character.
            // A truly empty string means a bare LF, and stopping there keeps back() and pop_back()
            // valid.
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line.back(), '\r') << "CR LF line ends";
            line.pop_back();
            if (line.empty() || line[0] == ';')
                continue;
            ++entries;
            // A Boss line only names the node whose points follow and lacks the other fields. It
            // has already been counted as an entry.
            if (korvina::platform::EqualsNoCase(line.substr(0, 5), "Boss,"))
                continue;
            // Keyword, number, name, place, sysop, phone, speed: six commas at least.
            EXPECT_GE(std::count(line.begin(), line.end(), ','), 6) << line;
        }
        EXPECT_GT(entries, 2);
    }
}

TEST_F(SampleTreeTest, NodelistCompilerListsEveryNodeAndPoint) {
    // Set before the compiler is created, so that its default listing path on drive F leads into
    // the scratch tree and not into the user's own directory.
    const korvina::fixtures::ScopedEnv driveF("KORVINA_DRIVE_F", (*root_ / "tree" / "f").c_str());
    korvina::NodelistCompiler compiler;
    compiler.BeginCompile();
    // Each file must return 1 for success. Both are compiled between BeginCompile and
    // WriteListing, so the single listing holds the nodes and the points together.
    EXPECT_EQ(compiler.CompileFile("d:\\fido\\nodelist\\nodelist.353"), 1);
    EXPECT_EQ(compiler.CompileFile("d:\\fido\\nodelist\\pnt5020.353"), 1);
    // 13 nodelist lines and 3 points; Boss lines and comments are not listed.
    EXPECT_EQ(compiler.WriteListing(), 16);
    compiler.EndCompile();
    const std::string listing = ReadFile(*root_ / "tree" / "f" / "nodelist.ndl");
    // The strings are searched for anywhere in the listing and may be just the start of a line:
    // the entry for 777.1 stops after its bbs field.
    for (const char* line : {
             "2:5020/1234.0   bbs(Moderator Room) place(Moscow) name(Nikolay Orlov)",
             "2:5020/1234.5   bbs(Kitchen Point) place(Moscow) name(Pavel Kelmo)",
             "2:5020/777.1   bbs(Night Owl)",
             "2:5054/21.0   bbs(Pokrovka) place(Nizhny Novgorod) name(Irina Belova)",
         }) {
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    }
}

}  // namespace
