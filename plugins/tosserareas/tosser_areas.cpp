/*
 * Turns the raw text of a tosser configuration into checked values: file contents, lines, resolved
 * paths, addresses, base types and a bounded list of problems. ReadConfigFile tests a file before
 * opening it, and its text then goes through SplitLines, or through TextBeforeEof when lines are
 * taken one at a time. Problems added with AddProblem need one CloseProblems after the last of
 * them, or those past the limit go unmentioned. No function here keeps state between calls;
 * results go into the return value or the object passed in.
 */
#include "plugins/tosserareas/tosser_areas.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/line_reader.h"
#include "platform/strings.h"

namespace korvina::tosser {

// Case does not matter. An empty name means a pass-through area, while an unknown name gives
// Other, so that the area is still listed and its type can be shown as written.
BaseType BaseTypeFromName(std::string_view name) {
    if (name.empty())
        return BaseType::None;
    if (platform::EqualsNoCase(name, "JAM"))
        return BaseType::Jam;
    if (platform::EqualsNoCase(name, "MSG") || platform::EqualsNoCase(name, "Opus"))
        return BaseType::Msg;
    if (platform::EqualsNoCase(name, "Squish"))
        return BaseType::Squish;
    return BaseType::Other;
}

const char* KindName(AreaKind kind) {
    switch (kind) {
        case AreaKind::Echo:
            return "echo";
        case AreaKind::Netmail:
            return "netmail";
        case AreaKind::Local:
            return "local";
        case AreaKind::Bad:
            return "bad";
        case AreaKind::Dupe:
            return "dupe";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new kind is left out.
    return "echo";
}

std::string Describe(const Problem& problem) {
    std::string out = problem.file;
    if (problem.line > 0)
        out += ":" + std::to_string(problem.line);
    return out + ": " + problem.text;
}

void AddProblem(TosserConfig& config, std::string file, int line, std::string text) {
    if (config.problems.size() >= kMaxProblems) {
        // Only the first problem past the limit leaves its place; the later ones just raise the
        // count.
        if (config.unlisted++ == 0) {
            config.unlistedFile = std::move(file);
            config.unlistedLine = line;
        }
        return;
    }
    if (text.size() > kMaxProblemText) {
        // text[cut] is the first byte to be dropped. If a two-byte letter fills bytes 511 and 512,
        // text[512] is a continuation byte, so cut moves back to 511 and the whole letter goes.
        // The dots are added after the cut, so the stored text can reach 515 bytes.
        size_t cut = kMaxProblemText;
        // Not inside a UTF-8 sequence: the window shows what is left.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        text += "...";
    }
    config.problems.push_back({std::move(file), line, std::move(text)});
}

// The closing entry goes straight into the list, because AddProblem would only count it at this
// point. The count is not reset, so a second call would add a second closing entry.
void CloseProblems(TosserConfig& config) {
    if (config.unlisted == 0)
        return;
    config.problems.push_back({config.unlistedFile, config.unlistedLine,
                               std::to_string(config.unlisted) + " more problem" +
                                   (config.unlisted == 1 ? "" : "s") +
                                   ", the first here, not listed"});
}

void FillEchoInfo(const Area& area, EchoInfo* out) {
    if (!out)
        return;
    platform::CopyToField(out->name, sizeof out->name, area.tag);
    platform::CopyToField(out->path, sizeof out->path, area.path);
    platform::CopyToField(out->description, sizeof out->description, area.description);
}

std::string HomeDirectory() {
    std::string home;
    // A HOME that is set but empty counts as not set, and the password database is asked instead.
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    // The size test keeps the root directory "/" from becoming an empty string, which would mean
    // that no home is known.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

namespace {

// True when no step of the path is "." or "..", and no two slashes follow
// each other.
bool IsLexicallyNormal(std::string_view path) {
    if (path.find("//") != std::string_view::npos)
        return false;
    // Runs up to and including path.size(), so that an empty step after a final slash is handled
    // like the others. For "a/.." the steps are "a" at 0 and ".." at 2, and the second makes the
    // result false.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view step = path.substr(start, end - start);
        if (step == "." || step == "..")
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// An absolute path or one under the home directory is returned without being normalised; only a
// path joined to the directory is. "../b" in "/etc/a" becomes "/etc/a/../b" and then "/etc/b".
std::string ResolvePath(std::string_view path, std::string_view directory) {
    if (path.empty())
        return {};
    if (path.front() == '/')
        return std::string(path);
    // Only "~" alone or before a slash is expanded; "~name" is an ordinary relative name. When no
    // home is known, the path is joined to the directory with its tilde kept.
    if (path == "~" || path.substr(0, 2) == "~/") {
        const std::string home = HomeDirectory();
        if (!home.empty())
            return home + std::string(path.substr(1));
    }
    std::string out(directory);
    if (out.empty())
        return std::string(path);
    if (out.back() != '/')
        out += '/';
    out.append(path);
    // "a/../b" and "./b" spelt as what they name, so that one file has one
    // spelling and an include cycle is seen as one. A path with no "." or
    // ".." and no empty step is its own normal form; the common case is not
    // taken apart into a path object per step.
    if (IsLexicallyNormal(out))
        return out;
    return std::filesystem::path(out).lexically_normal().string();
}

std::string_view TextBeforeEof(std::string_view text) {
    if (const size_t eof = text.find('\x1A'); eof != std::string_view::npos)
        return text.substr(0, eof);
    return text;
}

// The lines are views and not copies, so the buffer behind text must outlive the returned list.
std::vector<std::string_view> SplitLines(std::string_view text) {
    text = TextBeforeEof(text);
    // Room for every line at once: a file read for each of many includes
    // would otherwise grow its list step by step.
    size_t feeds = 0;
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        ++feeds;
    std::vector<std::string_view> lines;
    // One more than the line feeds, for a last line that has none.
    lines.reserve(feeds + 1);
    platform::TextLine line;
    while (platform::TakeLine(text, line))
        lines.push_back(line.text);
    return lines;
}

std::optional<std::string> ReadConfigFile(const std::string& path, std::vector<Problem>& problems) {
    // Read as the host path it is: a tosser's paths are not DOS paths.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        problems.push_back({path, 0, errno == ENOENT ? "not found" : std::strerror(errno)});
        return std::nullopt;
    }
    // Tested before the file is opened, since opening a FIFO for reading can block until a writer
    // comes.
    if (!S_ISREG(st.st_mode)) {
        problems.push_back({path, 0, "is not a regular file"});
        return std::nullopt;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
        problems.push_back({path, 0, "is larger than any tosser configuration; not read"});
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems.push_back({path, 0, std::string("cannot be read: ") + std::strerror(errno)});
        return std::nullopt;
    }
    std::string text;
    text.resize(static_cast<size_t>(st.st_size));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that shrank after stat gives fewer bytes than its size promised; without this the
    // text would end in zero bytes. Such a short read sets eof and fail but not bad, so it is not
    // treated as an error.
    text.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        problems.push_back({path, 0, "cannot be read"});
        return std::nullopt;
    }
    return text;
}

// The whole text up to an '@' must fit, so "1:2/3.4@net" is an address and "1:2/3 x" is not. What
// follows the '@' is not looked at.
bool LooksLikeAddress(std::string_view text) {
    // zone ':' net '/' node, then optionally '.' point and '@' domain.
    size_t i = 0;
    // Moves i past a run of digits and tells whether there was at least one, so "1:/3" fails at
    // the net.
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i > from;
    };
    if (!digits() || i >= text.size() || text[i++] != ':')
        return false;
    if (!digits() || i >= text.size() || text[i++] != '/')
        return false;
    if (!digits())
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    return i == text.size() || text[i] == '@';
}

// The form is checked first, so the loop below meets only digits and separators before the '@'. A
// missing point stays 0.
FtnAddress ParseAddress(std::string_view text) {
    FtnAddress out{};
    if (!LooksLikeAddress(text))
        return out;
    uint32_t parts[4] = {0, 0, 0, 0};
    size_t part = 0;
    for (const char c : text) {
        if (c == '@')
            break;
        if (c == ':' || c == '/' || c == '.') {
            ++part;
        } else if (part < 4) {
            parts[part] = parts[part] * 10 + static_cast<uint32_t>(c - '0');
            // Tested after each digit, so the 32-bit sum cannot overflow. A part of 65535 is
            // taken; 65536 makes the whole address zero instead of being cut to 16 bits.
            if (parts[part] > 0xFFFF)
                return FtnAddress{};
        }
    }
    out.zone = static_cast<uint16_t>(parts[0]);
    out.net = static_cast<uint16_t>(parts[1]);
    out.node = static_cast<uint16_t>(parts[2]);
    out.point = static_cast<uint16_t>(parts[3]);
    return out;
}

}  // namespace korvina::tosser
