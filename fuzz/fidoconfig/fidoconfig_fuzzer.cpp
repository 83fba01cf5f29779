// Feeds arbitrary bytes to the fidoconfig reader as a tree of files: the
// input split at NUL bytes is the main file "/fido/config" and the files
// "/fido/1", "/fido/2", ..., which it may include (as "1", "/fido/2", ...).
// Nothing is read from disk or the environment but two variables. Checks
// that every area has a tag, tags are unique, a base type comes with an
// absolute path and only then, no line outgrows the bound, and that one
// input in eight (chosen by its bytes, so the same input is always checked
// or never) reads the same way twice. The files of one tree hold at most
// 8 KB together, however often they are included.

#include <stdlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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
// The reader's budget on a tree's text, lowered from the real one so that
// trees cut short are fuzzed too, and a few kilobytes whose variables make
// each line 16 KB long cost milliseconds, not seconds.
constexpr size_t kMaxText = 64 * 1024;

// The files of the tree: part 0 is "/fido/config", part N "/fido/N".
using Parts = std::vector<std::string_view>;

// The part a path names, or nothing: "/fido/config", or "/fido/" and a
// number as std::to_string spells it (no sign, no leading zero) below the
// count of parts. An input of thousands of NUL bytes is as many files, so
// they are found by their number, not looked up by name.
const std::string_view* PartOf(const Parts& parts, std::string_view path) {
    constexpr std::string_view kDirectory = "/fido/";
    if (path == "/fido/config")
        return &parts[0];
    if (path.size() <= kDirectory.size() || path.size() > kDirectory.size() + 9 ||
        path.substr(0, kDirectory.size()) != kDirectory || path[kDirectory.size()] == '0')
        return nullptr;
    size_t n = 0;
    for (const char c : path.substr(kDirectory.size())) {
        if (c < '0' || c > '9')
            return nullptr;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return n < parts.size() ? &parts[n] : nullptr;
}

TosserConfig Read(const Parts& parts) {
    size_t served = 0;
    return korvina::husky::ParseFidoconfig(
        "/fido/config",
        [&](const std::string& path, std::vector<Problem>& problems) -> std::optional<std::string> {
            const std::string_view* part = PartOf(parts, path);
            if (!part) {
                problems.push_back({path, 0, "not found"});
                return std::nullopt;
            }
            if (served + part->size() > kMaxBytesRead) {
                problems.push_back({path, 0, "cannot be read"});
                return std::nullopt;
            }
            served += part->size();
            return std::string(*part);
        },
        [](const std::string& name) -> std::optional<std::string> {
            if (name == "HOME")
                return std::string("/home/point");
            if (name == "FIDO")
                return std::string("[FIDO][FIDO]");
            return std::nullopt;
        },
        kMaxText);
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
    Parts files;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        files.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const TosserConfig config = Read(files);
    if (!config.found)
        ::abort();
    // The tags seen, lower-cased: looked up, not compared with every area
    // before, which for the hundreds of areas a few kilobytes can define
    // would cost more than reading them.
    std::unordered_set<std::string> tags;
    for (const auto& a : config.areas) {
        if (a.tag.empty() || a.tag.size() > korvina::tosser::kMaxLineLength)
            ::abort();
        if (a.path.empty() != (a.base == korvina::tosser::BaseType::None))
            ::abort();
        if (!a.path.empty() && a.path.front() != '/')
            ::abort();
        if (!tags.insert(korvina::platform::ToLower(a.tag)).second)
            ::abort();
    }
    if (config.files.size() > 256)
        ::abort();
    // The reader keeps no state from one tree to the next, so a second
    // reading finds a fault (a value read before it was written, a cache
    // that outlives a call) on any input it happens on; reading every tree
    // twice would halve the runs for nothing more. The hash is the input's
    // own, so libFuzzer sees one behaviour for one input.
    if (std::hash<std::string_view>{}(text) % 8 == 0 && !Same(config, Read(files)))
        ::abort();
    return 0;
}
