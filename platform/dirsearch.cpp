#include "platform/dirsearch.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/directory.h"
#include "platform/dospath.h"
#include "platform/strings.h"

namespace korvina::platform {

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // "*.*" is the DOS spelling of "everything", names without a dot included.
    if (pattern == "*.*")
        pattern = "*";
    // Iterative matching with one backtrack point: linear in practice and
    // never recursive, whatever the pattern.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> FindFiles(std::string_view pattern) {
    std::string_view mask = FileNamePart(pattern);
    std::string dir;
    if (pattern.size() > mask.size()) {
        // Keep "x:" and "/" roots intact: "d:\*.msg" searches the drive's root.
        dir = HostPath(std::string(pattern.substr(0, pattern.size() - mask.size())));
    } else if (StartsWithDrive(mask)) {
        // "d:*.msg" has no separator but still names drive d.
        dir = HostPath(std::string(mask.substr(0, 2)));
        mask.remove_prefix(2);
    } else {
        dir = ".";
    }
    std::vector<std::string> names;
    DirectoryEntries entries(dir);
    while (const char* entry = entries.Next()) {
        const std::string_view name = entry;
        if (!WildcardMatch(mask, name))
            continue;
        struct stat st;
        const std::string full = dir + "/" + std::string(name);
        if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = CompareNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

}  // namespace korvina::platform
