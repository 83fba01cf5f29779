// OEM to ANSI conversion.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace korvina::platform {
namespace {

TEST(CodePage, CyrillicOemTextBecomesUtf8ByDefault) {
    fixtures::ScopedEnv oem("KORVINA_OEM_CODEPAGE", nullptr);
    fixtures::ScopedEnv ansi("KORVINA_ANSI_CODEPAGE", nullptr);
    EXPECT_EQ(OemCodePage(), "CP866");
    EXPECT_EQ(AnsiCodePage(), "UTF-8");
    EXPECT_EQ(OemToAnsi("\x8d"), "Н");
    // 0x8D inside a line is a letter, never a line end.
    EXPECT_EQ(OemToAnsi("\x8f\xe0\xa8\xa2\xa5\xe2\r\x8d"), "Привет\rН");
    EXPECT_EQ(OemToAnsi(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(AnsiToUtf8("Н"), "Н");
    EXPECT_EQ(Utf8ToAnsi("Н"), "Н");
}

TEST(CodePage, OtherCodePagesByEnvironment) {
    fixtures::ScopedEnv oem("KORVINA_OEM_CODEPAGE", "CP866");
    fixtures::ScopedEnv ansi("KORVINA_ANSI_CODEPAGE", "CP1251");
    EXPECT_EQ(OemToAnsi("\x8f"), "\xcf");
    EXPECT_EQ(AnsiToUtf8("\xcf"), "П");
    EXPECT_EQ(Utf8ToAnsi("П"), "\xcf");
}

TEST(CodePage, WhatCannotBeConvertedIsShownAndTheRestKept) {
    // Box drawing has no place in CP1251; an invalid UTF-8 byte none in CP866.
    EXPECT_EQ(ConvertCodePage("a\xc4z", "CP866", "CP1251"), "a?z");
    EXPECT_EQ(ConvertCodePage("x\xffy\xd0", "UTF-8", "CP866"), "x?y?");
    EXPECT_EQ(ConvertCodePage("same", "NO-SUCH-ENCODING", "UTF-8"), "same");
    const std::string big(100000, '\x8d');
    EXPECT_EQ(ConvertCodePage(big, "CP866", "UTF-8").size(), 200000u);
}

}  // namespace
}  // namespace korvina::platform
