// Private-profile (INI) files.
//
// Section and key names match without regard to case; the first matching
// section and key win; lines that are neither a section, a key=value pair nor
// blank are kept and ignored. A write keeps every other line of the file
// byte for byte and replaces the file atomically.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvina::platform {

// The value of `key` in `section` of `file`, or `fallback` when the file,
// section or key is absent. Blanks around the value are trimmed, and one
// pair of surrounding double quotes is removed.
std::string ReadProfileString(std::string_view file, std::string_view section, std::string_view key,
                              std::string_view fallback);

// Sets `key` in `section` of `file` to `value`, creating the file, section or
// key as needed. Line breaks in `value` become blanks, so a value can never
// add lines of its own. False, with errno set to the reason, when the file
// cannot be written, and also when it exists but cannot be read: such a file
// is never replaced.
bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value);

// Sets every key of `entries` in `section`, in their order, as above, and
// replaces the file once.
bool WriteProfileStrings(std::string_view file, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries);

// The same on a file's content in memory: the value, and the content with
// the keys set, exactly as the file functions read and write them.
std::string ProfileValue(std::string_view content, std::string_view section, std::string_view key,
                         std::string_view fallback);
std::string WithProfileStrings(std::string_view content, std::string_view section,
                               const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace korvina::platform
