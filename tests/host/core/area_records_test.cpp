// The host's area list keeps each record as its plug-in filled it, byte for
// byte, though it stores only the bytes before each field's trailing zeros.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/core/area_index.h"

namespace {

using korvina::AreaNameIndex;
using korvina::AreaRecords;

EchoInfo Record(const std::string& name, const std::string& path) {
    EchoInfo r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
    std::memcpy(r.path, path.data(), std::min(path.size(), sizeof r.path));
    return r;
}

TEST(AreaRecords, EveryRecordComesBackByteForByte) {
    std::vector<EchoInfo> added;
    added.push_back(Record("", ""));  // all zeros
    added.push_back(Record("RU.FIDO", "d:\\fido\\echo\\rufido"));
    {
        // Bytes a plug-in left after a text's end.
        EchoInfo r = Record("AFTER", "p");
        r.name[10] = 'x';
        r.description[sizeof r.description - 1] = 'z';
        r.reserved[3] = 7;
        added.push_back(r);
    }
    {
        // Fields filled to their last byte, with no terminator.
        EchoInfo r;
        std::memset(&r, 'A', sizeof r);
        added.push_back(r);
    }
    {
        // Nothing but the last reserved byte.
        EchoInfo r = Record("", "");
        r.reserved[sizeof r.reserved - 1] = 1;
        added.push_back(r);
    }
    added.push_back(Record("LAST", std::string(1024, 'q')));

    AreaRecords records;
    for (const EchoInfo& r : added)
        records.Add(r);
    ASSERT_EQ(records.size(), added.size());
    for (size_t i = 0; i < added.size(); ++i) {
        EchoInfo out;
        std::memset(&out, 0x55, sizeof out);
        records.Get(i, out);
        EXPECT_EQ(std::memcmp(&out, &added[i], sizeof out), 0) << "record " << i;
    }
    EXPECT_EQ(records.Name(0), "");
    EXPECT_EQ(records.Name(1), "RU.FIDO");
    EXPECT_EQ(records.Name(2), "AFTER");  // up to its end, not what lies after it
    EXPECT_EQ(records.Name(3), std::string(sizeof(EchoInfo::name), 'A'));

    AreaNameIndex names;
    names.Build(records);
    EXPECT_EQ(names.Find("ru.fido"), std::vector<int>{1});
    EXPECT_EQ(names.Find("After"), std::vector<int>{2});
    EXPECT_TRUE(names.Find("x").empty());

    records.clear();
    EXPECT_TRUE(records.empty());
    records.Add(added[1]);
    EXPECT_EQ(records.Name(0), "RU.FIDO");
}

}  // namespace
