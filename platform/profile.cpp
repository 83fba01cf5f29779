#include "platform/profile.h"

#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/line_reader.h"
#include "platform/strings.h"

namespace korvina::platform {

namespace {

// One line of the file as stored: its text without the line end, and the line
// end itself, so that untouched lines are written back byte for byte.
struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> SplitLines(std::string_view rest) {
    std::vector<Line> lines;
    TextLine line;
    while (TakeLine(rest, line))
        lines.push_back(Line{std::string(line.text), std::string(line.end)});
    return lines;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The section name of a "[name]" line, or false for any other line.
bool SectionName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    const size_t close = line.find(']');
    name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

// The key and value of a "key=value" line; false for comments and junk.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return !key.empty();
}

// Whether a stored line end really ends the line for a reader. A lone CR at
// the end of the file does not: a line appended behind it would be read as
// part of it.
bool EndsLine(const std::string& end) {
    return end.find('\n') != std::string::npos;
}

}  // namespace

std::string ProfileValue(std::string_view content, std::string_view section, std::string_view key,
                         std::string_view fallback) {
    bool inSection = false;
    TextLine line;
    while (TakeLine(content, line)) {
        std::string_view name, k, v;
        if (SectionName(line.text, name)) {
            inSection = EqualsNoCase(name, section);
        } else if (inSection && KeyValue(line.text, k, v) && EqualsNoCase(k, key)) {
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::string(fallback);
}

std::string ReadProfileString(std::string_view file, std::string_view section, std::string_view key,
                              std::string_view fallback) {
    const auto data = ReadWholeFile(file);
    if (!data)
        return std::string(fallback);
    return ProfileValue(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()),
                        section, key, fallback);
}

namespace {

// Sets key = value in `lines`: a key found in any section of that name is
// replaced in place; a new key goes behind the last non-blank line of the
// first such section, or into a new section at the end.
void SetInLines(std::vector<Line>& lines, std::string_view section, std::string_view key,
                std::string_view value, const std::string& eol) {
    std::string clean(value);
    for (char& c : clean) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    const std::string entry = std::string(key) + "=" + clean;

    bool inSection = false;
    bool inFirst = false;
    long firstSection = -1;
    long lastInFirst = -1;
    bool replaced = false;
    for (size_t i = 0; i < lines.size() && !replaced; ++i) {
        std::string_view name, k, v;
        if (SectionName(lines[i].text, name)) {
            inSection = EqualsNoCase(name, section);
            inFirst = inSection && firstSection < 0;
            if (inFirst)
                firstSection = lastInFirst = static_cast<long>(i);
            continue;
        }
        if (!inSection)
            continue;
        if (KeyValue(lines[i].text, k, v) && EqualsNoCase(k, key)) {
            lines[i].text = entry;
            if (lines[i].end.empty())
                lines[i].end = eol;
            replaced = true;
            continue;
        }
        if (inFirst && !Trim(lines[i].text).empty())
            lastInFirst = static_cast<long>(i);
    }
    if (!replaced && firstSection >= 0) {
        Line added{entry, eol};
        if (!EndsLine(lines[lastInFirst].end))
            lines[lastInFirst].end = eol;
        lines.insert(lines.begin() + lastInFirst + 1, std::move(added));
    } else if (!replaced) {
        if (!lines.empty() && !EndsLine(lines.back().end))
            lines.back().end = eol;
        lines.push_back(Line{"[" + std::string(section) + "]", eol});
        lines.push_back(Line{entry, eol});
    }
}

}  // namespace

std::string WithProfileStrings(std::string_view content, std::string_view section,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<Line> lines = SplitLines(content);
    std::string eol = "\n";
    for (const Line& line : lines) {
        if (EndsLine(line.end)) {
            eol = line.end;
            break;
        }
    }
    for (const auto& [key, value] : entries)
        SetInLines(lines, section, key, value, eol);

    std::string out;
    for (const Line& line : lines) {
        out += line.text;
        out += line.end;
    }
    return out;
}

bool WriteProfileStrings(std::string_view file, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string content;
    if (const auto data = ReadWholeFile(file)) {
        content.assign(data->begin(), data->end());
    } else if (const int why = errno; PathExists(file)) {
        // A file that is there but cannot be read is never replaced: a new
        // one would hold only these keys, and everything else would be lost.
        errno = why != 0 ? why : EIO;
        return false;
    }
    std::string updated = WithProfileStrings(content, section, entries);
    // Every close saves the window's state; a file that would come out as it
    // is stays untouched, so a start that changed nothing writes nothing.
    if (updated == content && PathExists(file))
        return true;
    return ReplaceFileAtomically(file, updated);
}

bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value) {
    return WriteProfileStrings(file, section, {{std::string(key), std::string(value)}});
}

}  // namespace korvina::platform
