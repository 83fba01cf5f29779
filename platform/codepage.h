// Code pages.
//
// The OEM code page is CP866 and the ANSI code page UTF-8 unless the
// environment variables KORVINA_OEM_CODEPAGE and KORVINA_ANSI_CODEPAGE name
// other iconv encodings.
#pragma once

#include <string>
#include <string_view>

namespace korvina::platform {

std::string OemCodePage();
std::string AnsiCodePage();

// Converts text between iconv encodings. A byte that cannot be converted
// becomes '?'; the conversion never fails and never stops early.
std::string ConvertCodePage(std::string_view text, const std::string& from, const std::string& to);

std::string OemToAnsi(std::string_view text);
// ANSI text as UTF-8, for handing to a toolkit, and back.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

}  // namespace korvina::platform
