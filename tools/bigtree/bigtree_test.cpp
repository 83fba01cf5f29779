// Writes a small tree of the big tree's shape and reads it back through the
// real plug-ins of the build: the FastEcho configurations and the JAM bases,
// the upper-case listing included, and a toss appended to a base.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "korvina/plugin.h"
#include "platform/strings.h"
#include "tests/support/plugin_exports.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"
#include "tools/bigtree/big_tree.h"

namespace {

namespace bigtree = korvina::bigtree;

// A plug-in of the build, started with an empty services table for the
// test's scope.
struct Started {
    explicit Started(const char* name)
        : exports(
              korvina::fixtures::PluginExports::Of(std::string(PLUGIN_DIR) + "/" + name + ".dll")) {
        if (exports.Init)
            initialised = exports.Init(&services) != 0;
    }
    ~Started() {
        if (initialised && exports.Done)
            exports.Done();
    }
    const korvina::fixtures::PluginExports& exports;
    HostServices services{};
    bool initialised = false;
};

// Tag -> total of every area the FastEcho configuration of drive `driveD`
// lists, as the JAM plug-in counts them; -1 for an area it cannot open.
std::map<std::string, int> Totals(const std::string& driveD) {
    korvina::fixtures::ScopedEnv d("KORVINA_DRIVE_D", driveD.c_str());
    Started source("tossersetup");
    Started jam("areabase");
    const auto count = source.exports.CfgGetEchoesNumber;
    const auto info = source.exports.CfgGetEchoInfo;
    const auto select = jam.exports.MsgBaseSetCurrentEcho;
    const auto total = jam.exports.MsgBaseGetTotalMessageNumber;
    std::map<std::string, int> totals;
    if (!count || !info || !select || !total)
        return totals;
    for (int i = 0, n = count(); i < n; ++i) {
        EchoInfo echo{};
        info(i, &echo);
        const std::string tag(korvina::platform::FieldText(echo.name, sizeof echo.name));
        totals[tag] = select(&echo) ? total() : -1;
    }
    return totals;
}

TEST(BigTree, WhatItWritesIsWhatTheReaderReads) {
    korvina::fixtures::ScratchDir dir("korvina-bigtree-");
    bigtree::Sizes sizes;
    sizes.areas = 7;
    sizes.bigAreas = 2;
    sizes.bigMessages = 300;
    sizes.mediumAreas = 2;
    sizes.mediumMessages = 40;
    sizes.smallMin = 5;
    sizes.smallMax = 9;
    sizes.manyAreas = 12;
    sizes.manyMessages = 3;
    std::string error;
    ASSERT_FALSE(bigtree::IsWritten(dir.path(), sizes));
    ASSERT_TRUE(bigtree::Write(dir.path(), sizes, error)) << error;
    EXPECT_TRUE(bigtree::IsWritten(dir.path(), sizes));
    bigtree::Sizes other = sizes;
    other.seed = 2;
    EXPECT_FALSE(bigtree::IsWritten(dir.path(), other));

    const auto areas = bigtree::BigSystemAreas(sizes);
    ASSERT_EQ(areas.size(), 7u);
    std::map<std::string, int> expected;
    for (const auto& a : areas)
        expected[a.tag] = a.messages - bigtree::DeletedAmong(a.messages);
    EXPECT_EQ(expected["RU.BIG.2"], 297);  // 97, 194 and 291 are deleted
    EXPECT_EQ(Totals(dir / bigtree::kTree), expected);
    // The big areas' headers grow from the first to the last.
    const std::string echo = dir / bigtree::kTree + "/" + bigtree::kEchoDirectory;
    EXPECT_LT(std::filesystem::file_size(echo + "/big1.jhr"),
              std::filesystem::file_size(echo + "/big2.jhr"));

    // Both listings of the many small areas reach the same bases.
    korvina::fixtures::ScopedEnv e("KORVINA_DRIVE_E", (dir / bigtree::kMany).c_str());
    const auto exact = Totals(dir / bigtree::kManyExact);
    EXPECT_EQ(exact.size(), 12u);
    EXPECT_EQ(exact.at("NET.AREA.0012"), 3);
    EXPECT_EQ(Totals(dir / bigtree::kManyUpper), exact);
    EXPECT_TRUE(Totals(dir / bigtree::kEmpty).empty());

    // A toss: the base grows by what was appended, and still reads whole.
    ASSERT_TRUE(bigtree::AppendMessages(echo + "/big1", 100, 3));
    expected["RU.BIG.1"] += 99;  // 388 is deleted
    EXPECT_EQ(Totals(dir / bigtree::kTree), expected);
    Started jam("areabase");
    const auto select = jam.exports.MsgBaseSetCurrentEcho;
    const auto get = jam.exports.MsgBaseGetMessage;
    ASSERT_TRUE(select && get);
    EchoInfo big{};
    std::strcpy(big.name, "RU.BIG.1");
    std::snprintf(big.path, sizeof big.path, "%s/big1", echo.c_str());
    ASSERT_EQ(select(&big), 1);
    // The last message shown is the last one appended: its text is where
    // its header says, behind the old texts.
    const MessageRecord* last = get(expected["RU.BIG.1"], 1);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(last->text, nullptr);
    EXPECT_NE(std::strstr(last->text, "of message 400,"), nullptr);
}

}  // namespace
