#include "plugins/fidoconfig/fido_config.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <unordered_set>

#include "platform/dirsearch.h"
#include "platform/line_reader.h"
#include "platform/strings.h"

namespace korvina::husky {

namespace {

using tosser::Area;
using tosser::AreaKind;
using tosser::BaseType;
using tosser::TosserConfig;

// Deep enough for any real tree of includes, and a bound on how much work a
// configuration that includes the same files over and over can cause.
constexpr size_t kMaxIncludeDepth = 16;
constexpr size_t kMaxFilesRead = 256;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

// Eight bytes with their ASCII letters lower-cased, in one step: the high bit
// of each byte of `upper` is set where the byte is at least 'A', not above
// 'Z', and ASCII at all; shifted down it is the case bit.
uint64_t LowerWord(uint64_t x) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
    const uint64_t low = x & kLow7;
    const uint64_t fromA = low + 0x3F3F3F3F3F3F3F3FULL;
    const uint64_t pastZ = low + 0x2525252525252525ULL;
    const uint64_t upper = (fromA ^ pastZ) & ~x & kHigh;
    return x | upper >> 2;
}

// `text` with its ASCII letters lower-cased into `out`, eight bytes a step:
// tags and names that variables make kilobytes long are folded for every
// line that names them.
void LowerInto(std::string& out, std::string_view text) {
    out.assign(text);
    char* p = out.data();
    size_t i = 0;
    for (; i + 8 <= out.size(); i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        x = LowerWord(x);
        std::memcpy(p + i, &x, 8);
    }
    for (; i < out.size(); ++i)
        p[i] = platform::AsciiLower(p[i]);
}

std::string Lower(std::string_view text) {
    std::string out;
    LowerInto(out, text);
    return out;
}

// The next place of one character in a text at or after a point, found by
// memchr and remembered: a scan that asks again and again, a word or a quote
// at a time, stays linear however long the line, and looks at no character
// one at a time.
class NextOf {
  public:
    NextOf(std::string_view text, char c) : text_(text), c_(c), at_(text.find(c)) {}
    size_t From(size_t from) {
        if (at_ != std::string_view::npos && at_ < from)
            at_ = text_.find(c_, from);
        return at_;
    }

  private:
    std::string_view text_;
    char c_;
    size_t at_;
};

// Where blanks (and, when asked, double quotes) start in one line.
class Stops {
  public:
    explicit Stops(std::string_view text)
        : size_(text.size()), space_(text, ' '), tab_(text, '\t'), quote_(text, '"') {}
    // The first blank at or after `from`, or the end.
    size_t Blank(size_t from) {
        return std::min(std::min(space_.From(from), tab_.From(from)), size_);
    }
    // The first blank or double quote at or after `from`, or the end.
    size_t BlankOrQuote(size_t from) { return std::min(Blank(from), quote_.From(from)); }
    // The next double quote at or after `from`, npos when there is none.
    size_t Quote(size_t from) { return quote_.From(from); }

  private:
    size_t size_;
    NextOf space_, tab_, quote_;
};

// Blank-separated words; double quotes keep blanks inside one word and are
// dropped. The words' characters are kept in one buffer, each word a view of
// it: a line of thousands of words costs no allocation per word.
struct Words {
    std::string text;  // the words' characters, one after another
    std::vector<std::string_view> list;

    void Split(std::string_view line) {
        list.clear();
        text.clear();
        // The words together are never longer than the line, so the views
        // stay valid while they are added.
        text.reserve(line.size());
        Stops stops(line);
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            if (i >= line.size())
                break;
            const size_t start = text.size();
            while (i < line.size() && !IsBlank(line[i])) {
                if (line[i] == '"') {
                    const size_t close = stops.Quote(i + 1);
                    const size_t end = close == std::string_view::npos ? line.size() : close;
                    text.append(line.substr(i + 1, end - i - 1));
                    i = close == std::string_view::npos ? line.size() : close + 1;
                } else {
                    // The run up to the next blank or quote at once.
                    const size_t end = stops.BlankOrQuote(i);
                    text.append(line.substr(i, end - i));
                    i = end;
                }
            }
            list.push_back(std::string_view(text).substr(start, text.size() - start));
        }
    }
    bool empty() const { return list.empty(); }
    size_t size() const { return list.size(); }
    std::string_view operator[](size_t i) const { return list[i]; }
};

// The line without its comment: the comment character starts one at the
// start of the line or after a blank, outside double quotes.
std::string_view StripComment(std::string_view line, char commentChar) {
    NextOf quote(line, '"'), comment(line, commentChar);
    size_t i = 0;
    for (;;) {
        const size_t q = quote.From(i);
        const size_t c = comment.From(i);
        if (c < q) {
            if (c == 0 || IsBlank(line[c - 1]))
                return line.substr(0, c);
            i = c + 1;
            continue;
        }
        if (q == std::string_view::npos)
            return line;
        // Inside quotes up to the closing one: no comment starts there.
        const size_t close = quote.From(q + 1);
        if (close == std::string_view::npos)
            return line;
        i = close + 1;
    }
}

// The directory part of a path, "." when it has none.
std::string_view DirectoryOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Options that the areas of one line take, in the order they come: views
// of the words they were read from.
struct AreaOptions {
    std::optional<std::string_view> base, address, description, group;
    bool passthrough = false;
};

void ReadOptions(const Words& words, size_t from, AreaOptions& out) {
    for (size_t i = from; i < words.size(); ++i) {
        const std::string_view w = words[i];
        const bool hasValue = i + 1 < words.size();
        if (platform::EqualsNoCase(w, "passthrough") || platform::EqualsNoCase(w, "-pass")) {
            out.passthrough = true;
        } else if (w == "-b" && hasValue) {
            out.base = words[++i];
        } else if (w == "-a" && hasValue) {
            out.address = words[++i];
        } else if (w == "-d" && hasValue) {
            out.description = words[++i];
        } else if (w == "-g" && hasValue) {
            out.group = words[++i];
        }
        // Links and every other option (-p 30, -dupeCheck del, ...) say
        // nothing a reader needs.
    }
}

enum class Key {
    Other,
    If,
    Ifdef,
    Ifndef,
    Elseif,
    Elif,
    Else,
    Endif,
    Include,
    Set,
    CommentChar,
    Sysop,
    Address,
    EchoAreaDefaults,
    EchoArea,
    NetmailArea,
    LocalArea,
    BadArea,
    DupeArea,
};

// Bytes `at` to `at` + 7 of a lower-case keyword as one word, the first
// lowest and zero past its end, as PackKey packs a line's key.
constexpr uint64_t KeyWord(std::string_view word, size_t at) {
    uint64_t w = 0;
    for (size_t i = 0; i < 8 && at + i < word.size(); ++i)
        w |= uint64_t{static_cast<unsigned char>(word[at + i])} << (8 * i);
    return w;
}

// The `T` at `p` as a number whose lowest byte is the first.
template <typename T>
uint64_t LoadLittle(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof v == 2) {
            v = __builtin_bswap16(v);
        } else if constexpr (sizeof v == 4) {
            v = __builtin_bswap32(v);
        } else {
            v = __builtin_bswap64(v);
        }
    }
    return v;
}

// Bytes 0 to 7 and 8 to 15 of `s`, 2 to 16 bytes long, the first lowest and
// zero past its end: two loads of a fixed size that overlap where `s` is
// shorter, not a copy of a byte at a time.
void PackKey(std::string_view s, uint64_t& lo, uint64_t& hi) {
    const char* p = s.data();
    const size_t n = s.size();
    hi = 0;
    if (n >= 8) {
        lo = LoadLittle<uint64_t>(p);
        if (n > 8)
            hi = LoadLittle<uint64_t>(p + n - 8) >> (8 * (16 - n));
    } else if (n >= 4) {
        lo = LoadLittle<uint32_t>(p) | LoadLittle<uint32_t>(p + n - 4) << (8 * (n - 4));
    } else {
        lo = LoadLittle<uint16_t>(p) | LoadLittle<uint16_t>(p + n - 2) << (8 * (n - 2));
    }
}

// A line's keyword. It is lower-cased and packed into two words, and told
// by its length and one or two comparisons of words: every line of a tree
// asks, and a comparison per character or per keyword it is not would cost
// more than the rest of most lines.
Key KeyOf(std::string_view key) {
    if (key.size() < 2 || key.size() > 16)  // "if" and "echoareadefaults"
        return Key::Other;
    uint64_t lo, hi;
    PackKey(key, lo, hi);
    lo = LowerWord(lo);
    hi = LowerWord(hi);
    struct Known {
        uint64_t lo, hi;
        Key key;
    };
    // Worked out as the program is compiled, not at each line.
    auto known = [](std::string_view word, Key key) consteval {
        return Known{KeyWord(word, 0), KeyWord(word, 8), key};
    };
    auto pick = [lo, hi](std::initializer_list<Known> words) {
        for (const Known& k : words) {
            if (k.lo == lo && k.hi == hi)
                return k.key;
        }
        return Key::Other;
    };
    switch (key.size()) {
        case 2:
            return pick({known("if", Key::If)});
        case 3:
            return pick({known("set", Key::Set)});
        case 4:
            return pick({known("else", Key::Else), known("elif", Key::Elif)});
        case 5:
            return pick({known("ifdef", Key::Ifdef), known("endif", Key::Endif),
                         known("sysop", Key::Sysop)});
        case 6:
            return pick({known("ifndef", Key::Ifndef), known("elseif", Key::Elseif)});
        case 7:
            return pick({known("include", Key::Include), known("address", Key::Address),
                         known("badarea", Key::BadArea)});
        case 8:
            return pick({known("echoarea", Key::EchoArea), known("dupearea", Key::DupeArea)});
        case 9:
            return pick({known("localarea", Key::LocalArea)});
        case 11:
            return pick(
                {known("netmailarea", Key::NetmailArea), known("commentchar", Key::CommentChar)});
        case 16:
            return pick({known("echoareadefaults", Key::EchoAreaDefaults)});
        default:
            return Key::Other;
    }
}

struct Frame {
    bool parentActive;
    bool active;
    bool taken;  // some branch of this if was active already
    bool sawElse;
};

class Parser {
  public:
    Parser(const FileReader& read, const Environment& env, size_t maxText)
        : read_(read), env_(env), maxText_(maxText) {
        vars_["os"] = "UNIX";
        vars_["module"] = "korvina";
    }

    TosserConfig Run(const std::string& path) {
        mainDirectory_ = std::string(DirectoryOf(path));
        std::optional<std::string> text = read_(path, config_.problems);
        if (!text)
            return std::move(config_);
        config_.found = true;
        config_.files.push_back(path);
        ++filesRead_;
        ReadFile(path, *text);
        // A tree cut short leaves its ifs open where it was cut.
        if (!frames_.empty() && !cut_)
            Report(path, 0, "an if has no endif");
        if (backquotes_ > 1) {
            Report(firstBackquote_.file, firstBackquote_.line,
                   std::to_string(backquotes_) +
                       " lines with a back-quoted command, the first here, were skipped; "
                       "commands are never run");
        } else if (backquotes_ == 1) {
            Report(firstBackquote_.file, firstBackquote_.line,
                   "a back-quoted command is never run; line skipped");
        }
        for (Area& area : config_.areas) {
            if (area.address.empty() && !config_.addresses.empty())
                area.address = config_.addresses.front();
        }
        tosser::CloseProblems(config_);
        return std::move(config_);
    }

  private:
    void Report(const std::string& file, int line, std::string text) {
        tosser::AddProblem(config_, file, line, std::move(text));
    }

    void ReadFile(const std::string& path, const std::string& text) {
        stack_.push_back(path);
        int n = 0;
        // A line at a time: a file read for each of many includes is not
        // listed line by line first.
        std::string_view rest = tosser::TextBeforeEof(text);
        platform::TextLine line;
        while (!cut_ && platform::TakeLine(rest, line))
            Line(path, ++n, line.text);
        stack_.pop_back();
    }

    // Counts `size` bytes of the tree's text; false, with the place reported
    // once, when the tree has come to more than its budget.
    bool Spend(const std::string& file, int n, size_t size) {
        if (size <= maxText_ - spent_) {
            spent_ += size;
            return true;
        }
        cut_ = true;
        const std::string budget = maxText_ % (1u << 20) == 0
                                       ? std::to_string(maxText_ >> 20) + " MB"
                                       : std::to_string(maxText_) + " bytes";
        // Listed even past the cap on problems: it says why areas are missing.
        config_.problems.push_back(
            {file, n,
             "the configuration comes to more than " + budget +
                 " of text here (each file counted as often as it is included, its "
                 "variables replaced), more than any real one; the rest was not read"});
        return false;
    }

    bool Active() const { return frames_.empty() || frames_.back().active; }

    // The variable set by that name, or nullptr.
    const std::string* Variable(std::string_view name) const {
        LowerInto(lowered_, name);
        const auto it = vars_.find(lowered_);
        return it == vars_.end() ? nullptr : &it->second;
    }

    std::optional<std::string> Lookup(const std::string& name) const {
        if (const std::string* value = Variable(name))
            return *value;
        if (env_)
            return env_(name);
        return std::nullopt;
    }

    // [NAME] becomes the variable's value (or the environment's). A name
    // nobody defines stays as written, so that "[RU]" in a description is
    // kept. Values are not scanned again. Nothing when the line would grow
    // longer than any real one: it is not built, since variables that hold
    // each other can make every line of a small file a long one. A line
    // without a '[' is itself; any other is built in `out`, whose room is
    // kept from one line to the next.
    std::optional<std::string_view> Substitute(std::string_view line, std::string& out) const {
        size_t open = line.find('[');
        if (open == std::string_view::npos)
            return line;
        out.clear();
        size_t i = 0;
        auto append = [&out](std::string_view text) {
            if (out.size() + text.size() > tosser::kMaxLineLength)
                return false;
            out.append(text);
            return true;
        };
        while (open != std::string_view::npos) {
            if (!append(line.substr(i, open - i)))
                return std::nullopt;
            size_t close = open + 1;
            while (close < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[close])) || line[close] == '_'))
                ++close;
            bool replaced = false;
            if (close < line.size() && line[close] == ']' && close > open + 1) {
                const std::string_view name = line.substr(open + 1, close - open - 1);
                // A variable's value is appended where it is kept, not copied first.
                if (const std::string* value = Variable(name)) {
                    if (!append(*value))
                        return std::nullopt;
                    replaced = true;
                } else if (env_) {
                    if (const std::optional<std::string> value = env_(std::string(name))) {
                        if (!append(*value))
                            return std::nullopt;
                        replaced = true;
                    }
                }
            }
            if (replaced) {
                i = close + 1;
            } else {
                if (!append("["))
                    return std::nullopt;
                i = open + 1;
            }
            open = line.find('[', i);
        }
        if (!append(line.substr(i)))
            return std::nullopt;
        return std::string_view(out);
    }

    bool Condition(std::string_view expression) const {
        struct Op {
            const char* text;
            bool negate;
            bool wildcard;
        };
        for (const Op op : {Op{"==", false, false}, Op{"!=", true, false}, Op{"=~", false, true},
                            Op{"!~", true, true}}) {
            const size_t at = expression.find(op.text);
            if (at == std::string_view::npos)
                continue;
            const std::string_view left = Unquote(expression.substr(0, at));
            const std::string_view right = Unquote(expression.substr(at + 2));
            const bool equal = op.wildcard ? platform::WildcardMatch(right, left)
                                           : platform::EqualsNoCase(left, right);
            return equal != op.negate;
        }
        // A bare word: true unless it is empty, "0" or a "no"-like word.
        const std::string_view word = Unquote(expression);
        return !(word.empty() || word == "0" || platform::EqualsNoCase(word, "no") ||
                 platform::EqualsNoCase(word, "off") || platform::EqualsNoCase(word, "false"));
    }

    // Handles if/ifdef/ifndef/elseif/else/endif; false for any other line.
    bool Conditional(const std::string& file, int n, std::string_view key, Key name,
                     std::string_view rest, bool commandInside) {
        // Most lines are none of these: one switch tells them.
        switch (name) {
            case Key::If:
            case Key::Ifdef:
            case Key::Ifndef:
            case Key::Elseif:
            case Key::Elif:
            case Key::Else:
            case Key::Endif:
                break;
            default:
                return false;
        }
        auto is = [name](Key k) { return name == k; };
        if (is(Key::If) || is(Key::Ifdef) || is(Key::Ifndef)) {
            const bool parent = Active();
            bool value = false;
            if (commandInside) {
                // The condition would need a command run: it is taken as false.
            } else if (is(Key::If)) {
                value = Condition(rest);
            } else {
                const bool defined = Lookup(std::string(Unquote(rest))).has_value();
                value = is(Key::Ifdef) ? defined : !defined;
            }
            frames_.push_back({parent, parent && value, value, false});
            return true;
        }
        if (is(Key::Elseif) || is(Key::Elif) || is(Key::Else)) {
            if (frames_.empty() || frames_.back().sawElse) {
                Report(file, n, std::string(key) + " without a matching if; ignored");
                return true;
            }
            Frame& f = frames_.back();
            bool value = is(Key::Else) || (!commandInside && Condition(rest));
            value = value && !f.taken;
            f.active = f.parentActive && value;
            f.taken = f.taken || value;
            f.sawElse = is(Key::Else);
            return true;
        }
        if (is(Key::Endif)) {
            if (frames_.empty()) {
                Report(file, n, "endif without an if; ignored");
            } else {
                frames_.pop_back();
            }
            return true;
        }
        return false;
    }

    void Line(const std::string& file, int n, std::string_view raw) {
        if (!Spend(file, n, raw.size() + 1))
            return;
        if (raw.size() > tosser::kMaxLineLength) {
            Report(file, n, "line longer than any real one; skipped");
            return;
        }
        const std::string_view bare = Trim(StripComment(raw, commentChar_));
        if (bare.empty())
            return;
        const bool command = bare.find('`') != std::string_view::npos;
        // One buffer per depth of includes: a line's words are still in use
        // while the file it includes is read.
        const std::optional<std::string_view> line = Substitute(bare, lines_[stack_.size()]);
        if (!line) {
            Report(file, n,
                   "line longer than any real one once its variables are replaced; skipped");
            return;
        }
        // What the variables added counts too.
        if (line->size() > bare.size() && !Spend(file, n, line->size() - bare.size()))
            return;
        const std::string_view text = Trim(*line);
        const size_t keyEnd = Stops(text).Blank(0);
        const std::string_view key = text.substr(0, keyEnd);
        const std::string_view rest = Trim(text.substr(keyEnd));
        const bool active = Active();
        const Key name = KeyOf(key);
        if (Conditional(file, n, key, name, rest, command)) {
            if (command && active)
                NoteBackquote(file, n);
            return;
        }
        if (!active)
            return;
        if (command) {
            NoteBackquote(file, n);
            return;
        }
        Keyword(file, n, key, name, rest);
    }

    void NoteBackquote(const std::string& file, int n) {
        if (backquotes_++ == 0)
            firstBackquote_ = {file, n, {}};
    }

    void Keyword(const std::string& file, int n, std::string_view key, Key name,
                 std::string_view rest) {
        switch (name) {
            case Key::Include:
                Include(file, n, std::string(Unquote(rest)));
                break;
            case Key::Set:
                Set(rest);
                break;
            case Key::CommentChar: {
                const std::string_view c = Unquote(rest);
                if (c.size() == 1 && !IsBlank(c[0]) && c[0] != '"') {
                    commentChar_ = c[0];
                } else {
                    Report(file, n, "CommentChar needs one character; ignored");
                }
                break;
            }
            case Key::Sysop:
                if (config_.sysop.empty())
                    config_.sysop = std::string(Unquote(rest));
                break;
            case Key::Address: {
                Words& w = words_;
                w.Split(rest);
                if (!w.empty() && tosser::LooksLikeAddress(w[0])) {
                    config_.addresses.push_back(std::string(w[0].substr(0, w[0].find('@'))));
                } else {
                    Report(file, n, "Address without an address; line skipped");
                }
                break;
            }
            case Key::EchoAreaDefaults:
                echoDefaults_.Split(rest);
                if (!echoDefaults_.empty() && platform::EqualsNoCase(echoDefaults_[0], "off"))
                    echoDefaults_.Split({});
                break;
            case Key::EchoArea:
                AreaLine(file, n, key, rest, AreaKind::Echo);
                break;
            case Key::NetmailArea:
                AreaLine(file, n, key, rest, AreaKind::Netmail);
                break;
            case Key::LocalArea:
                AreaLine(file, n, key, rest, AreaKind::Local);
                break;
            case Key::BadArea:
                AreaLine(file, n, key, rest, AreaKind::Bad);
                break;
            case Key::DupeArea:
                AreaLine(file, n, key, rest, AreaKind::Dupe);
                break;
            default:
                // Every other keyword says nothing a reader needs.
                break;
        }
    }

    void Set(std::string_view rest) {
        const size_t eq = rest.find('=');
        const std::string name = Lower(Trim(rest.substr(0, eq)));
        if (name.empty())
            return;
        if (eq == std::string_view::npos) {
            vars_.erase(name);
        } else {
            vars_[name] = std::string(Unquote(rest.substr(eq + 1)));
        }
    }

    void Include(const std::string& file, int n, const std::string& name) {
        if (name.empty()) {
            Report(file, n, "Include names no file; ignored");
            return;
        }
        const std::string path = tosser::ResolvePath(name, DirectoryOf(file));
        if (std::find(stack_.begin(), stack_.end(), path) != stack_.end()) {
            Report(file, n, "Include of " + path + " would read it inside itself; skipped");
            return;
        }
        if (stack_.size() >= kMaxIncludeDepth) {
            Report(file, n, "Include nested too deeply; " + path + " skipped");
            return;
        }
        if (filesRead_ >= kMaxFilesRead) {
            Report(file, n, "too many included files; " + path + " skipped");
            return;
        }
        std::vector<tosser::Problem> why;
        std::optional<std::string> text = read_(path, why);
        if (!text) {
            for (const tosser::Problem& p : why)
                Report(file, n, "Include " + p.file + ": " + p.text);
            return;
        }
        ++filesRead_;
        config_.files.push_back(path);
        ReadFile(path, *text);
    }

    void AreaLine(const std::string& file, int n, std::string_view key, std::string_view rest,
                  AreaKind kind) {
        Words& w = words_;
        w.Split(rest);
        if (w.empty() || w[0].empty()) {
            Report(file, n, std::string(key) + " without a tag; line skipped");
            return;
        }
        const std::string_view tag = w[0];
        // The path is the second word, unless the line goes on with options.
        const bool hasPath = w.size() >= 2 && !w[1].empty() && !(w[1].size() > 1 && w[1][0] == '-');
        AreaOptions options;
        if (kind == AreaKind::Echo)
            ReadOptions(echoDefaults_, 0, options);
        const bool defaultPassthrough = options.passthrough;
        options.passthrough = false;
        ReadOptions(w, hasPath ? 2 : 1, options);
        bool passthrough = options.passthrough ||
                           (options.base && platform::EqualsNoCase(*options.base, "passthrough"));
        if (hasPath) {
            passthrough = passthrough || platform::EqualsNoCase(w[1], "passthrough");
        } else if (!passthrough && !defaultPassthrough) {
            Report(file, n, "area " + std::string(tag) + " has no path; line skipped");
            return;
        } else {
            passthrough = true;
        }
        // Looked up, not compared with every area before it: a configuration
        // of thousands of areas would take a while otherwise. Before the
        // area is made, so that a duplicate costs nothing more.
        if (!tags_.insert(Lower(tag)).second) {
            Report(file, n,
                   "area " + std::string(tag) + " is defined twice; the first definition is kept");
            return;
        }
        Area area;
        area.tag = std::string(tag);
        area.kind = kind;
        area.description = std::string(options.description.value_or(""));
        area.address = std::string(options.address.value_or(""));
        area.group = std::string(options.group.value_or(""));
        if (!passthrough) {
            area.baseName = std::string(
                options.base && !options.base->empty() ? *options.base : std::string_view("Msg"));
            area.base = tosser::BaseTypeFromName(area.baseName);
            area.path = tosser::ResolvePath(w[1], mainDirectory_);
        }
        config_.areas.push_back(std::move(area));
    }

    const FileReader& read_;
    const Environment& env_;
    const size_t maxText_;
    size_t spent_ = 0;  // of the tree's text so far
    bool cut_ = false;  // the budget ran out; nothing more is read
    TosserConfig config_;
    std::map<std::string, std::string> vars_;
    std::vector<Frame> frames_;
    std::vector<std::string> stack_;
    Words echoDefaults_;
    Words words_;  // the words of the line at hand
    // Room for a line with its variables replaced, one per depth of includes.
    std::array<std::string, kMaxIncludeDepth + 1> lines_;
    mutable std::string lowered_;           // a variable's name, lower-cased to be looked up
    std::unordered_set<std::string> tags_;  // the areas' tags, lower-cased
    std::string mainDirectory_;
    size_t filesRead_ = 0;
    char commentChar_ = '#';
    int backquotes_ = 0;
    tosser::Problem firstBackquote_;
};

}  // namespace

TosserConfig ParseFidoconfig(const std::string& path, const FileReader& read,
                             const Environment& environment, size_t maxText) {
    return Parser(read, environment, maxText).Run(path);
}

TosserConfig LoadFidoconfig(const std::string& path) {
    return ParseFidoconfig(path, tosser::ReadConfigFile, [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

std::string DefaultConfigPath() {
    if (const char* env = std::getenv("FIDOCONFIG"); env && *env)
        return env;
    return "/etc/fido/config";
}

}  // namespace korvina::husky
