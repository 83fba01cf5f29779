// Feeds arbitrary bytes to the fidoconfig reader as a tree of files: the
// input split at NUL bytes is the main file "/fido/config" and the files
// "/fido/1", "/fido/2", ..., which it may include (as "1", "/fido/2", ...).
// Nothing is read from disk or the environment but two variables. Checks
// that every area has a tag, tags are unique, a base type comes with an
// absolute path and only then, no line outgrows the bound, and the same
// input reads the same way twice. The files of one tree hold at most 8 KB
// together, however often they are included.

#include <stdlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/strings.h"
#include "plugins/fidoconfig/fido_config.h"

namespace {

using korvina::tosser::Problem;
using korvina::tosser::TosserConfig;

// What the files read for one tree may hold together. A tree that includes
// its files over and over up to the reader's bound of files would otherwise
// cost a megabyte of parsing for one input of a few kilobytes; a read past
// this fails as an unreadable file does.
constexpr size_t kMaxBytesRead = 8 * 1024;

TosserConfig Read(const std::map<std::string, std::string>& files) {
    size_t served = 0;
    return korvina::husky::ParseFidoconfig(
        "/fido/config",
        [&](const std::string& path, std::vector<Problem>& problems) -> std::optional<std::string> {
            auto it = files.find(path);
            if (it == files.end()) {
                problems.push_back({path, 0, "not found"});
                return std::nullopt;
            }
            if (served + it->second.size() > kMaxBytesRead) {
                problems.push_back({path, 0, "cannot be read"});
                return std::nullopt;
            }
            served += it->second.size();
            return it->second;
        },
        [](const std::string& name) -> std::optional<std::string> {
            if (name == "HOME")
                return std::string("/home/point");
            if (name == "FIDO")
                return std::string("[FIDO][FIDO]");
            return std::nullopt;
        });
}

bool Same(const TosserConfig& a, const TosserConfig& b) {
    if (a.areas.size() != b.areas.size() || a.problems.size() != b.problems.size() ||
        a.sysop != b.sysop || a.addresses != b.addresses || a.files != b.files)
        return false;
    for (size_t i = 0; i < a.areas.size(); ++i) {
        const auto &x = a.areas[i], &y = b.areas[i];
        if (x.tag != y.tag || x.path != y.path || x.description != y.description ||
            x.address != y.address || x.kind != y.kind || x.base != y.base)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> files;
    size_t start = 0;
    for (int n = 0; start <= text.size(); ++n) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        files[n == 0 ? "/fido/config" : "/fido/" + std::to_string(n)] =
            std::string(text.substr(start, end - start));
        start = end + 1;
    }
    const TosserConfig config = Read(files);
    if (!config.found)
        ::abort();
    for (size_t i = 0; i < config.areas.size(); ++i) {
        const auto& a = config.areas[i];
        if (a.tag.empty() || a.tag.size() > korvina::tosser::kMaxLineLength)
            ::abort();
        if (a.path.empty() != (a.base == korvina::tosser::BaseType::None))
            ::abort();
        if (!a.path.empty() && a.path.front() != '/')
            ::abort();
        for (size_t j = 0; j < i; ++j) {
            if (korvina::platform::EqualsNoCase(config.areas[j].tag, a.tag))
                ::abort();
        }
    }
    if (config.files.size() > 256)
        ::abort();
    if (!Same(config, Read(files)))
        ::abort();
    return 0;
}
