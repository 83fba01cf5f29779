// Wildcard directory search, the DOS way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvina::platform {

// The names (not paths) of the ordinary files in the directory of `pattern`
// whose names match its last component ("*.msg", "*.dll", "?.txt") without
// regard to case. Directories and other non-regular entries are left out.
// Sorted without regard to case, so that results do not depend on the order
// in which the file system lists entries.
std::vector<std::string> FindFiles(std::string_view pattern);

// Whether `name` matches the wildcard `pattern` ('*' any run, '?' any one
// character) without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace korvina::platform
