// Feeds arbitrary bytes to the line splitter, the line reader and the whole
// compiler, and checks that they agree with one another:
//  - the reader gives the same lines however the input is cut into chunks;
//  - every entry the compiler keeps has the kind, number and texts that
//    SplitNodelistLine gives for its line;
//  - the listing has one line per entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/nodelist/nodelist_compiler.h"
#include "platform/line_reader.h"
#include "platform/messagebox.h"

namespace {

std::string g_listing;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The lines a reader gives, back to back in one string with where each
// ends: an input of thousands of short lines costs no string per line.
struct LineList {
    std::string text;
    std::vector<size_t> ends;

    bool operator==(const LineList&) const = default;
    size_t size() const { return ends.size(); }
    std::string_view operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

LineList Lines(std::string_view data, size_t chunk) {
    LineList lines;
    lines.text.reserve(data.size());
    korvina::platform::LineReader reader(
        [&lines](std::string_view line) {
            lines.text.append(line);
            lines.ends.push_back(lines.text.size());
        },
        korvina::platform::LineReader::CtrlZ::EndsInput);
    for (size_t at = 0; at < data.size(); at += chunk) {
        if (!reader.Feed(data.substr(at, chunk)))
            break;
    }
    reader.Finish();
    return lines;
}

// The line's entry, checked for what any line's entry must be.
korvina::NodelistEntry CheckSplit(std::string_view line) {
    korvina::NodelistEntry e = korvina::SplitNodelistLine(line);
    Check(e.bbs.size() + e.place.size() + e.name.size() + e.phone.size() + e.other.size() <=
          line.size());
    for (const std::string* spaced : {&e.bbs, &e.place, &e.name}) {
        Check(spaced->find('_') == std::string::npos);
    }
    if (e.kind == korvina::NodelistEntryKind::Boss) {
        Check(e.number == 0 && e.place.empty() && e.other.empty());
    }
    return e;
}

// How many times `c` is in `text`, and how many of those follow `before`.
void Count(std::string_view text, char c, char before, size_t& all, size_t& after) {
    all = after = 0;
    for (const char* p = text.data();
         const void* hit = std::memchr(p, c, text.data() + text.size() - p);) {
        const char* at = static_cast<const char*>(hit);
        ++all;
        after += at > text.data() && at[-1] == before;
        p = at + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nothing is written: the listing's path is never opened.
    g_listing = "nodelist.ndl";
    korvina::platform::SetMessageBoxHandler(
        [](void*, const std::string&, const std::string&, unsigned) -> int { std::abort(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    CheckSplit(data);

    const LineList lines = Lines(data, data.size() + 1);
    const size_t chunk = size > 0 ? 1 + bytes[0] % 17 : 1;
    Check(Lines(data, chunk) == lines);

    std::vector<korvina::NodelistEntry> expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        korvina::NodelistEntry e = CheckSplit(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (e.kind != korvina::NodelistEntryKind::Boss)
            expected.push_back(std::move(e));
    }

    // From memory: the file path of the compiler and the listing's writer
    // are the tests' to drive, and syncing a listing for every input would
    // cost more than the rest of the run.
    // One compiler for every input, as the Compile button uses one for
    // every run.
    static korvina::NodelistCompiler compiler(g_listing);
    compiler.BeginCompile();
    Check(compiler.CompileBytes(data) == 1);
    Check(compiler.EntryCount() == expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        korvina::NodelistEntry got = compiler.EntryAt(i);
        got.address = expected[i].address;  // the address needs the lines before
        Check(got == expected[i]);
    }
    const std::string text = compiler.ListingBytes();
    compiler.EndCompile();
    // Every line ends in CR LF, and no other LF is there.
    size_t feeds = 0, lineEnds = 0;
    Count(text, '\n', '\r', feeds, lineEnds);
    Check(feeds == expected.size() && lineEnds == expected.size());
    return 0;
}
