// What a tosser's text configuration tells a reader: its areas, the sysop's
// name and addresses, and what could not be read. Both the crashmail and the
// husky reader produce this; the plug-ins hand it to the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvina/plugin.h"

namespace korvina::tosser {

enum class AreaKind { Echo, Netmail, Local, Bad, Dupe };

// How the tosser stores an area's messages. None: a pass-through area that
// keeps no messages at all.
enum class BaseType { None, Jam, Msg, Squish, Other };

struct Area {
    std::string tag;
    // The base as the message bases take it: a JAM or Squish base name
    // without extension, a *.msg directory; an absolute host path when the
    // configuration gave a relative one. Empty for pass-through areas.
    std::string path;
    std::string description;
    std::string address;  // the area's own address, as written; may be empty
    std::string group;
    std::string baseName;  // the base type as written ("JAM", "Squish"), empty for none
    AreaKind kind = AreaKind::Echo;
    BaseType base = BaseType::None;
};

// One thing the reader skipped or could not read, with where it was.
struct Problem {
    std::string file;
    int line = 0;  // 0: the file as a whole
    std::string text;
};

struct TosserConfig {
    bool found = false;  // the main file was there and could be read
    std::vector<Area> areas;
    std::string sysop;
    std::vector<std::string> addresses;  // the first is the main address
    std::vector<Problem> problems;
    // Problems past kMaxProblems, counted but not kept, and where the first
    // of them was.
    size_t unlisted = 0;
    std::string unlistedFile;
    int unlistedLine = 0;
    std::vector<std::string> files;  // every file read, the main one first
};

// A damaged or hostile file can make a problem of every one of millions of
// lines, each quoting up to a whole line; the user reads the first ones
// anyway, and the list is printed and shown at every reading. So the list
// stops at kMaxProblems, and a problem quotes at most kMaxProblemText bytes.
inline constexpr size_t kMaxProblems = 500;
inline constexpr size_t kMaxProblemText = 512;

// Adds a problem, its text cut to kMaxProblemText; once the list holds
// kMaxProblems, only counts it in `unlisted`.
void AddProblem(TosserConfig& config, std::string file, int line, std::string text);
// Ends the list, after the last problem is added: when some were not kept,
// one last problem, where the first of them was, says how many.
void CloseProblems(TosserConfig& config);

// The longest line either reader takes; real configurations stay far below.
inline constexpr size_t kMaxLineLength = 16384;
// The largest configuration file either reader takes.
inline constexpr size_t kMaxFileSize = 16u << 20;

BaseType BaseTypeFromName(std::string_view name);
const char* KindName(AreaKind kind);

// "file:line: text", or "file: text" for a problem of the whole file.
std::string Describe(const Problem& problem);

// Fills name, path and description of out; the other bytes stay as they were.
void FillEchoInfo(const Area& area, EchoInfo* out);

// `path` itself when absolute, else `directory`/`path`; '~/' stands for the
// home directory.
std::string ResolvePath(std::string_view path, std::string_view directory);
// The user's home directory ($HOME, else the password database), no slash at
// the end; empty when neither tells.
std::string HomeDirectory();

// Splits a file's bytes into lines as the platform's line reader does (LF or
// CR LF ends a line); a Ctrl-Z ends the text, as on DOS.
std::vector<std::string_view> SplitLines(std::string_view text);
// The text up to a Ctrl-Z, the part SplitLines splits, for a reader that
// takes its lines one at a time (platform::TakeLine).
std::string_view TextBeforeEof(std::string_view text);

// The text of a configuration file, or nothing with the reason in `problems`
// (missing, unreadable, not a regular file, larger than kMaxFileSize).
std::optional<std::string> ReadConfigFile(const std::string& path, std::vector<Problem>& problems);

// Looks up an address of the form zone:net/node[.point][@domain] at the
// start of `text`; true when text is one.
bool LooksLikeAddress(std::string_view text);
// The address at the start of text (zone:net/node[.point], a domain after
// '@' ignored); all zero when text is none.
FtnAddress ParseAddress(std::string_view text);

}  // namespace korvina::tosser
