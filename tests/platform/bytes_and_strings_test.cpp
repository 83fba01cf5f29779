// The little-endian cursor, the field helpers and the message-box seam.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "platform/bytes.h"
#include "platform/messagebox.h"
#include "platform/strings.h"
#include "tests/support/scoped.h"

namespace korvina::platform {
namespace {

// One seven-byte buffer is read to its last byte, then again after seeks; a read that does not fit
// returns false and moves neither the cursor nor its output.
TEST(ByteReader, ReadsLittleEndianAndRefusesToOverrun) {
    // The low byte comes first: 34 12 gives 0x1234, 78 56 34 12 gives 0x12345678, and AA is left
    // over at offset 6.
    const uint8_t data[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA};
    ByteReader r(data, sizeof data);
    uint16_t a = 0;
    uint32_t b = 0;
    ASSERT_TRUE(r.ReadU16(a));
    ASSERT_TRUE(r.ReadU32(b));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x12345678u);
    EXPECT_EQ(r.remaining(), 1u);

    // One byte left: every wider read fails and the cursor stays.
    EXPECT_FALSE(r.ReadU16(a));
    EXPECT_FALSE(r.ReadU32(b));
    const uint8_t* span = nullptr;
    EXPECT_FALSE(r.ReadSpan(2, span));
    // A bounds check that added this to position 6 would wrap round to 5 in 64 bits and pass, so
    // huge lengths get their own checks.
    EXPECT_FALSE(r.Skip(std::numeric_limits<uint64_t>::max()));
    EXPECT_FALSE(r.ReadSpan(std::numeric_limits<uint64_t>::max(), span));
    EXPECT_EQ(r.position(), 6u);
    EXPECT_EQ(a, 0x1234);  // untouched by the failed reads
    ASSERT_TRUE(r.ReadSpan(1, span));
    EXPECT_EQ(span, data + 6);
    EXPECT_EQ(r.remaining(), 0u);

    // The end itself is a valid position, with nothing left to read; one byte further is not.
    EXPECT_TRUE(r.Seek(sizeof data));
    EXPECT_FALSE(r.Seek(sizeof data + 1));
    // Offset 1 makes the next read unaligned: 12 78 gives 0x7812.
    EXPECT_TRUE(r.Seek(1));
    ASSERT_TRUE(r.ReadU16(a));
    EXPECT_EQ(a, 0x7812);

    ByteReader empty(nullptr, 0);
    EXPECT_FALSE(empty.ReadU16(a));
    EXPECT_TRUE(empty.Skip(0));
}

TEST(ByteReader, StoresRoundTrip) {
    uint8_t buf[4];
    StoreU32(buf, 0xDEADBEEF);
    // The round trip alone would pass in either byte order; this pins the lowest byte first.
    EXPECT_EQ(buf[0], 0xEF);
    EXPECT_EQ(LoadU32(buf), 0xDEADBEEFu);
    StoreU16(buf, 0xFFFE);
    EXPECT_EQ(LoadU16(buf), 0xFFFE);
}

TEST(Strings, CaseFoldingIsAsciiOnly) {
    EXPECT_TRUE(EqualsNoCase("ECHO.Area", "echo.area"));
    EXPECT_FALSE(EqualsNoCase("echo", "echo "));
    // Cyrillic in CP866: 0x8D and 0xAD are capital and small EN, not folded.
    EXPECT_FALSE(EqualsNoCase("\x8d", "\xad"));
    EXPECT_EQ(ToLower("AreaBase.DLL\x8d"), "areabase.dll\x8d");
    // Compared as raw bytes, "abc" would sort after "ABD", since 'a' is 0x61 and 'A' 0x41; folding
    // lets the last letter decide.
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
    EXPECT_EQ(CompareNoCase(std::string("a\0b", 3), std::string("A\0B", 3)), 0);
}

TEST(Strings, FieldsNeverReadOrWriteBeyondTheirCapacity) {
    char field[8];
    std::memset(field, 'x', sizeof field);
    EXPECT_EQ(FieldText(field, sizeof field), "xxxxxxxx");  // no terminator: the whole field
    // Eight bytes hold seven characters and the terminator, so the text is cut after "much to".
    CopyToField(field, sizeof field, "much too long for it");
    EXPECT_STREQ(field, "much to");
    CopyToField(field, sizeof field, "ab");
    EXPECT_EQ(FieldText(field, sizeof field), "ab");
    EXPECT_EQ(field[3], 'h');  // bytes behind the terminator are left alone
    // With no capacity there is no room even for a terminator, so the field keeps its "ab".
    CopyToField(field, 0, "nothing");
    EXPECT_EQ(field[0], 'a');
}

TEST(MessageBoxSeam, AHandlerAnswersAndTheDefaultIsCautious) {
    int calls = 0;
    const fixtures::ScopedHandler answer(
        SetMessageBoxHandler,
        [&calls](void*, const std::string& text, const std::string& caption, unsigned type) {
            ++calls;
            EXPECT_EQ(text, "Are you sure?");
            EXPECT_EQ(caption, "Delete");
            // Any other flags would give IDCANCEL and fail the IDYES check below.
            return type == (MB_YESNO | MB_ICONQUESTION) ? IDYES : IDCANCEL;
        });
    EXPECT_EQ(MessageBox(nullptr, "Are you sure?", "Delete", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(calls, 1);

    // With no handler set, the button flags pick the answer: IDNO for yes/no, IDCANCEL where
    // cancelling is offered.
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace korvina::platform
