// The compiled listing read back, and looked up: by address and by sysop
// name, with lines the compiler could have written from odd input. Then the
// same generated nodelist of some three thousand lines compiled by the reader's
// compiler and indexed by Debian's crashlist: every node crashgetnode finds
// is found with the same system, place, sysop and phone, and an address
// crashgetnode does not know is not found either.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "host/nodelist/nodelist_compiler.h"
#include "plugins/ftninfo/ftn_address.h"
#include "plugins/ftninfo/node_listing.h"
#include "tests/support/nodelist_writer.h"
#include "tests/support/scratch_dir.h"

namespace korvina::ftn {
namespace {

namespace fs = std::filesystem;

TEST(NodeListingTest, ReadsTheLinesTheCompilerWrites) {
    struct Case {
        const char* line;
        std::optional<NodeEntry> entry;
    };
    const Case cases[] = {
        {"2:5020/12.0   bbs(Night Owl) place(Some City) name(Sysop Name) phone(7-095-555-0000) "
         "other(300,XA)\r",
         NodeEntry{
             {2, 5020, 12, 0}, "Night Owl", "Some City", "Sysop Name", "7-095-555-0000", "300,XA"}},
        // Texts are written byte for byte, brackets included.
        {"1:2/3.4   bbs(A (b) c) place() name(x) y) phone() other()",
         NodeEntry{{1, 2, 3, 4}, "A (b) c", "", "x) y", "", ""}},
        {"65535:65535/65535.65535   bbs() place() name() phone() other()",
         NodeEntry{{65535, 65535, 65535, 65535}, "", "", "", "", ""}},
        {"65536:1/1.0   bbs() place() name() phone() other()", std::nullopt},
        {"2:5020/12.0   bbs(cut short) place(", std::nullopt},
        {"; a comment", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto got = ParseListingLine(c.line);
        ASSERT_EQ(got.has_value(), c.entry.has_value());
        if (!got)
            continue;
        EXPECT_EQ(FormatAddress(got->address), FormatAddress(c.entry->address));
        EXPECT_EQ(got->system, c.entry->system);
        EXPECT_EQ(got->place, c.entry->place);
        EXPECT_EQ(got->sysop, c.entry->sysop);
        EXPECT_EQ(got->phone, c.entry->phone);
        EXPECT_EQ(got->flags, c.entry->flags);
    }
}

TEST(NodeListingTest, ByAddressAndBySysopName) {
    NodeListing listing;
    listing.Add({{2, 5020, 1, 0}, "HQ", "Moscow", "Sergey Ivanov", "", ""});
    listing.Add({{2, 5020, 1, 5}, "Point", "Moscow", "Ivan Petrov", "", ""});
    listing.Add({{2, 5030, 7, 0}, "Other", "Tver", "Anna IVANOVA", "", ""});
    ASSERT_NE(listing.Find({2, 5020, 1, 5}), nullptr);
    EXPECT_EQ(listing.Find({2, 5020, 1, 5})->sysop, "Ivan Petrov");
    EXPECT_EQ(listing.Find({2, 5020, 2, 0}), nullptr);
    ASSERT_NE(listing.Find({0, 5030, 7, 0}), nullptr);
    EXPECT_EQ(listing.Find({0, 5030, 7, 0})->system, "Other");
    EXPECT_EQ(listing.Find({1, 5030, 7, 0}), nullptr);
    std::vector<std::string> names;
    for (const NodeEntry* e : listing.FindSysop("ivanov"))
        names.push_back(e->sysop);
    EXPECT_EQ(names, (std::vector<std::string>{"Sergey Ivanov", "Anna IVANOVA"}));
    EXPECT_EQ(listing.FindSysop("ivanov", 1).size(), 1u);
    EXPECT_FALSE(listing.Load("/nonexistent/nodelist.ndl"));
}

std::string FindProgram(const char* name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// crashgetnode's answer for one address: "Name", "Location", "Sysop" and
// "Phone" as it prints them, nothing when it does not list the node.
std::map<std::string, std::string> CrashGetNode(const std::string& program,
                                                const std::string& address,
                                                const std::string& dir) {
    // The address and the directory are the test's own: digits, ':', '/',
    // '.' and a scratch path.
    const std::string command = program + " " + address + " '" + dir + "' 2>/dev/null";
    std::map<std::string, std::string> fields;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return fields;
    std::array<char, 512> buffer;
    while (std::fgets(buffer.data(), buffer.size(), out)) {
        std::string line(buffer.data());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    if (::pclose(out) != 0)
        fields.clear();
    return fields;
}

std::string Blanks(std::string text) {
    for (char& c : text)
        if (c == '_')
            c = ' ';
    return text;
}

TEST(NodeListingTest, FindsWhatCrashgetnodeFindsInTheSameNodelist) {
    const std::string crashlist = FindProgram("crashlist");
    const std::string crashgetnode = FindProgram("crashgetnode");
    if (crashlist.empty() || crashgetnode.empty())
        GTEST_SKIP() << "crashlist is not installed (Debian package crashmail)";
    const std::string dir = fixtures::MakeScratchDirectory("korvina-nodes-");
    ASSERT_FALSE(dir.empty());
    const auto generated = fixtures::WriteGeneratedNodelist(dir + "/generated", 3600, 14);
    ASSERT_TRUE(generated.has_value());
    // Without its point blocks (the generator's Boss lines name the host's
    // net even inside a region, where the nodes belong to the region's net,
    // and crashlist reads points from pointlists only), and without Down
    // systems, which crashlist leaves out of its index and the listing
    // keeps.
    {
        std::ifstream in(dir + "/generated", std::ios::binary);
        std::ofstream out(dir + "/nodelist.001", std::ios::binary);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Boss,", 0) != 0 && line.rfind("Point,", 0) != 0 &&
                line.rfind("Down,", 0) != 0)
                out << line << "\n";
    }

    NodelistCompiler compiler(dir + "/nodelist.ndl");
    compiler.BeginCompile();
    compiler.CompileFile(dir + "/nodelist.001");
    ASSERT_NE(compiler.WriteListing(), 0);
    compiler.EndCompile();
    NodeListing listing;
    ASSERT_TRUE(listing.Load(dir + "/nodelist.ndl"));
    ASSERT_GT(listing.size(), 2000u);

    std::ofstream(dir + "/cmnodelist.prefs") << "nodelist.001\n";
    ASSERT_EQ(std::system((crashlist + " '" + dir + "' >/dev/null 2>&1").c_str()), 0);

    // Every nodelist entry without a point, a sample to keep the run short;
    // and an address next to each that may or may not be listed.
    size_t compared = 0, absentBoth = 0, i = 0;
    std::vector<FtnAddress> sample;
    for (const NodeEntry* e : listing.FindSysop("", SIZE_MAX)) {
        if (e->address.point != 0 || i++ % 7 != 0)
            continue;
        sample.push_back(e->address);
        FtnAddress next = e->address;
        next.node = static_cast<uint16_t>(next.node + 1000);
        sample.push_back(next);
    }
    ASSERT_GT(sample.size(), 300u);
    for (const FtnAddress& a : sample) {
        const std::string text = FormatAddress(a);
        SCOPED_TRACE(text);
        const auto theirs = CrashGetNode(crashgetnode, text, dir);
        const NodeEntry* ours = listing.Find(a);
        if (theirs.empty()) {
            EXPECT_EQ(ours, nullptr);
            ++absentBoth;
            continue;
        }
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(ours->system, Blanks(theirs.at("Name")));
        EXPECT_EQ(ours->place, Blanks(theirs.at("Location")));
        EXPECT_EQ(ours->sysop, Blanks(theirs.at("Sysop")));
        EXPECT_EQ(ours->phone, theirs.at("Phone"));
        ++compared;
    }
    EXPECT_GT(compared, 150u);
    EXPECT_GT(absentBoth, 0u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace korvina::ftn
