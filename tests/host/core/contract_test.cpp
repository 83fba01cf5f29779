// The contract header compiled as C (contract_layout.c) agrees with the same
// header compiled as C++.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "korvina/plugin.h"

extern "C" {
// Declared by hand because the C file has no header of its own. C linkage carries no parameter
// types, so the linker would not notice a mismatch: change a signature here and in
// contract_layout.c together. The arrays returned are static there, last for the whole run and are
// never freed.
const size_t* ContractLayoutInC(size_t* count);
const char* const* ContractExportNamesInC(size_t* count);
// Gives 1 only when the record pointer and the mode 7 both arrive intact through a
// MsgBaseSaveMessageProc pointer filled in C.
int CallThroughCTypedef(void);
}

namespace {

// The comparison is by position: entry i here must be the same expression as entry i of layout[]
// in contract_layout.c. A new field goes to the same place in both lists, and inserting one before
// the end shifts the indexes checked below.
TEST(Contract, CAndCppSeeTheSameLayout) {
    const std::vector<size_t> cpp = {
        sizeof(EchoInfo),
        offsetof(EchoInfo, path),
        offsetof(EchoInfo, description),
        offsetof(EchoInfo, reserved),
        sizeof(FtnAddress),
        sizeof(MessageRecord),
        offsetof(MessageRecord, fromName),
        offsetof(MessageRecord, to),
        offsetof(MessageRecord, toName),
        offsetof(MessageRecord, subject),
        offsetof(MessageRecord, text),
        sizeof(HostServices),
        offsetof(HostServices, hwndStatus),
        offsetof(HostServices, HostMove),
        offsetof(HostServices, HostAddMenuItem),
        offsetof(HostServices, HostGetAka),
        sizeof(PluginKind),
        sizeof(MessageInfo),
        offsetof(MessageInfo, written),
        offsetof(MessageInfo, msgid),
        offsetof(MessageInfo, charset),
        sizeof(AreaInfo),
        offsetof(AreaInfo, address),
        offsetof(AreaInfo, baseType),
        offsetof(HostServices, HostGetMessageInfo),
        offsetof(HostServices, HostWriteSetting),
        KORVINA_EXPORT_COUNT,
        KORVINA_EXPORT_1_2_COUNT,
    };
    size_t count = 0;
    const size_t* c = ContractLayoutInC(&count);
    // Vector equality includes the length, so an entry added on one side only fails as well.
    EXPECT_EQ(std::vector<size_t>(c, c + count), cpp);

    // The values themselves: on a 64-bit build only the pointers widen.
    constexpr size_t ptr = sizeof(void*);
    // Fixed numbers catch a change that moves both languages alike: 3 * 1024 + 40 = 3112.
    EXPECT_EQ(cpp[0], 3112u);
    // The text pointer follows subject, which ends at 344 + 132 = 476; 8-byte alignment moves it
    // to 480, and 480 + 8 = 488.
    EXPECT_EQ(cpp[5], ptr == 4 ? 480u : 488u);
    EXPECT_EQ(cpp[10], ptr == 4 ? 476u : 480u);
    EXPECT_EQ(cpp[11], 29 * ptr);  // 23 slots of 1.1 and six of 1.2
    // HostGetAka must stay the last 1.1 slot, since a 1.1 plug-in copies and calls only the first
    // 23.
    EXPECT_EQ(cpp[15], 22 * ptr);
    EXPECT_EQ(cpp[17], 368u);      // MessageInfo: the same on every build
    EXPECT_EQ(cpp[21], 96u);       // AreaInfo
    EXPECT_EQ(cpp[24], 23 * ptr);  // the first 1.2 service right after the 1.1 table
}

TEST(Contract, TheExportListHasTheLoaderOrder) {
    size_t count = 0;
    const char* const* names = ContractExportNamesInC(&count);
    ASSERT_EQ(count, 31u);  // the 28 of 1.1, then the optional 1.2 ones
    // Spelled out rather than expanded from the macros, so that a renamed or reordered export in
    // the header fails here.
    const std::vector<std::string> expected = {"GetDescription",
                                               "Init",
                                               "Done",
                                               "OnSize",
                                               "OnMove",
                                               "Config",
                                               "OnSetCurrentEcho",
                                               "OnGetMessage",
                                               "OnBeginCreateMessage",
                                               "OnSaveMessage",
                                               "OnDeleteMessage",
                                               "OnIdle",
                                               "OnRefresh",
                                               "OnError",
                                               "OnKeyPressed",
                                               "CfgGetEchoesNumber",
                                               "CfgGetEchoInfo",
                                               "MsgBaseSetCurrentEcho",
                                               "MsgBaseGetTotalMessageNumber",
                                               "MsgBaseGetCurrentMessageNumber",
                                               "MsgBaseGetMessage",
                                               "MsgBaseMove",
                                               "MsgBaseMovePrev",
                                               "MsgBaseMoveNext",
                                               "MsgBaseDeleteMessage",
                                               "MsgBaseSaveMessage",
                                               "MsgBaseGetAttr",
                                               "MsgBaseSetAttr",
                                               "MsgBaseGetMessageInfo",
                                               "CfgGetAreaInfo",
                                               "MsgBaseGetUnreadMessageNumber"};
    EXPECT_EQ(std::vector<std::string>(names, names + count), expected);
    EXPECT_EQ(CallThroughCTypedef(), 1);
    EXPECT_EQ(KORVINA_HOST_VERSION, 0x01020000);
    // Must equal the KORVINA_HOST_VERSION of the preserved 1.1 header.
    EXPECT_EQ(KORVINA_VERSION_1_1, 0x01010001);
    // 1 | 2 | 4 | 8 = 15, so the kinds together cover the four low bits and no others.
    EXPECT_EQ(AreaConfig | MessageBase | Hook | Panel, 15);
}

}  // namespace
