/*
 * Turns the text of a crashmail.prefs into a TosserConfig, one line at a time. LoadPrefs reads the
 * file and passes its text to ParsePrefs, which feeds a Parser; there Line picks the action by the
 * first word and AreaLine adds areas. Description, group and unconfirmed lines act on the area
 * last added, so lines must come in file order. A line that cannot be used is reported as a
 * problem and parsing goes on.
 */
#include "plugins/crashmailcfg/crashmail_prefs.h"

#include <stdlib.h>

#include <optional>

#include "platform/strings.h"

namespace korvina::crashmail {

namespace {

using tosser::Area;
using tosser::AreaKind;
using tosser::Problem;
using tosser::TosserConfig;

// The words of one line: blanks separate them, double quotes keep blanks in
// one (crashmail knows no escapes inside them), and a word that starts with
// ';' ends the line.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size() || line[i] == ';')
            break;
        std::string word;
        // A quote opens only at the start of a word: a"b c" gives the two words a"b and c".
        // Without a closing quote the word runs to the end of the line, and "" gives an empty
        // word, which is why callers test for empty ones.
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? line.size() : close;
            word = line.substr(i + 1, end - i - 1);
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            const size_t from = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                ++i;
            word = line.substr(from, i - from);
        }
        words.push_back(std::move(word));
    }
    return words;
}

// "DEFAULT_" has 8 characters and needs at least one more: "DEFAULT_A" is a template, while
// "DEFAULT_" and "DEFAULTS" are ordinary tags.
bool IsTemplate(std::string_view tag) {
    return platform::EqualsNoCase(tag, "DEFAULT") ||
           (tag.size() > 8 && platform::EqualsNoCase(tag.substr(0, 8), "DEFAULT_"));
}

struct Parser {
    TosserConfig config;
    std::string file;
    std::string runDirectory;
    // Runs parallel to config.areas, one flag for the area at the same index, so both must grow
    // together.
    std::vector<bool> unconfirmed;
    // The area the DESCRIPTION, GROUP and UNCONFIRMED lines belong to; none
    // after a template, a duplicate or a line that could not be read, so
    // their lines do not land on the area before.
    std::optional<size_t> current;

    void Report(int line, std::string text) {
        tosser::AddProblem(config, file, line, std::move(text));
    }

    void AreaLine(int n, const std::vector<std::string>& w, AreaKind kind) {
        current.reset();
        if (w.size() < 3 || w[1].empty()) {
            Report(n, w[0] + " needs a tag and an address; line skipped");
            return;
        }
        const std::string& tag = w[1];
        if (IsTemplate(tag))
            return;
        Area area;
        area.tag = tag;
        area.address = w[2];
        area.kind = kind;
        // Only AREA lines are changed this way; a NETMAIL or LOCALAREA tagged BAD keeps its kind.
        if (kind == AreaKind::Echo && platform::EqualsNoCase(tag, "BAD"))
            area.kind = AreaKind::Bad;
        // With no fourth word the base and path stay unset, which marks a pass-through area. A
        // base given as "" is an error instead.
        if (w.size() >= 4) {
            area.baseName = w[3];
            area.base = tosser::BaseTypeFromName(w[3]);
            if (w[3].empty()) {
                Report(n, "area " + tag + " names no base type; line skipped");
                return;
            }
            if (w.size() < 5 || w[4].empty()) {
                Report(n, "area " + tag + " names a " + w[3] + " base but no path; line skipped");
                return;
            }
            area.path = tosser::ResolvePath(w[4], runDirectory);
        }
        // Checked after the base and path, so a broken line does not claim its tag and a later
        // good one is still taken. Areas marked unconfirmed are still in the list and do claim
        // theirs.
        for (const Area& other : config.areas) {
            if (platform::EqualsNoCase(other.tag, tag)) {
                Report(n, "area " + tag + " is defined twice; the first definition is kept");
                return;
            }
        }
        config.areas.push_back(std::move(area));
        unconfirmed.push_back(false);
        // An index stays valid when push_back moves the vector's storage; a pointer to the area
        // would not.
        current = config.areas.size() - 1;
    }

    void Line(int n, std::string_view text) {
        if (text.size() > tosser::kMaxLineLength) {
            Report(n, "line longer than any real one; skipped");
            // The skipped line may have been an area line, so what follows must not land on the
            // area before it.
            current.reset();
            return;
        }
        const std::vector<std::string> w = Words(text);
        // Blank and comment lines leave `current` alone, so a DESCRIPTION may follow them.
        if (w.empty())
            return;
        const std::string& key = w[0];
        if (platform::EqualsNoCase(key, "AREA")) {
            AreaLine(n, w, AreaKind::Echo);
        } else if (platform::EqualsNoCase(key, "NETMAIL")) {
            AreaLine(n, w, AreaKind::Netmail);
        } else if (platform::EqualsNoCase(key, "LOCALAREA")) {
            AreaLine(n, w, AreaKind::Local);
        } else if (platform::EqualsNoCase(key, "DESCRIPTION")) {
            if (current && w.size() >= 2)
                config.areas[*current].description = w[1];
        } else if (platform::EqualsNoCase(key, "GROUP")) {
            if (current && w.size() >= 2)
                config.areas[*current].group = w[1];
        } else if (platform::EqualsNoCase(key, "UNCONFIRMED")) {
            if (current)
                unconfirmed[*current] = true;
        } else if (platform::EqualsNoCase(key, "SYSOP")) {
            // The first name that is not empty wins, whereas a repeated DESCRIPTION or GROUP
            // overwrites the earlier one.
            if (w.size() >= 2 && config.sysop.empty())
                config.sysop = w[1];
        } else if (platform::EqualsNoCase(key, "AKA")) {
            if (w.size() >= 2 && tosser::LooksLikeAddress(w[1])) {
                config.addresses.push_back(w[1]);
            } else {
                Report(n, "AKA without an address; line skipped");
            }
        }
    }
};

}  // namespace

TosserConfig ParsePrefs(std::string_view text, std::string_view fileName,
                        std::string_view runDirectory) {
    Parser p;
    p.file = fileName;
    p.runDirectory = runDirectory;
    p.config.found = true;
    int n = 0;
    for (std::string_view line : tosser::SplitLines(text))
        p.Line(++n, line);
    std::vector<Area> kept;
    // The filter waits until all lines are read, because UNCONFIRMED comes after its area and
    // removing one earlier would shift the indexes. Flags false, true, false keep the first and
    // third areas.
    for (size_t i = 0; i < p.config.areas.size(); ++i) {
        if (!p.unconfirmed[i])
            kept.push_back(std::move(p.config.areas[i]));
    }
    p.config.areas = std::move(kept);
    tosser::CloseProblems(p.config);
    // A member of a local is not moved from on return by itself, so without std::move the config
    // would be copied.
    return std::move(p.config);
}

TosserConfig LoadPrefs(const std::string& path, const std::string& runDirectory) {
    TosserConfig config;
    std::optional<std::string> text = tosser::ReadConfigFile(path, config.problems);
    if (!text)
        return config;
    config = ParsePrefs(*text, path, runDirectory);
    // Added after the parse, since the assignment above replaces the whole config.
    config.files.push_back(path);
    return config;
}

std::string DefaultRunDirectory(std::string_view prefsPath) {
    std::string_view dir = prefsPath;
    // "/usr/local/etc/crashmail.prefs" gives "/usr/local", "/etc/crashmail.prefs" gives "/", and a
    // bare file name gives ".". A relative "etc/crashmail.prefs" stays "etc", as no parent is
    // written in it.
    const size_t slash = dir.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    dir = slash == 0 ? std::string_view("/") : dir.substr(0, slash);
    const size_t up = dir.rfind('/');
    const std::string_view last = up == std::string_view::npos ? dir : dir.substr(up + 1);
    if (last == "etc" && up != std::string_view::npos)
        return up == 0 ? "/" : std::string(dir.substr(0, up));
    return std::string(dir);
}

std::string DefaultPrefsPath() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("CMCONFIGFILE"); env && *env)
        return env;
    return tosser::HomeDirectory() + "/.crashmail/crashmail.prefs";
}

}  // namespace korvina::crashmail
