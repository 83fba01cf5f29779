#include "plugins/letterpad/view_lines.h"

namespace korvina::letterpad {

namespace {

constexpr char kKludgeMark = '\x01';
constexpr std::string_view kTearline = "--- ";
constexpr std::string_view kOrigin = " * Origin:";

bool IsKludge(const std::string& line) {
    return !line.empty() && line[0] == kKludgeMark;
}

// A quote is recognised by its '>' coming before any space or '<' once the
// leading spaces are skipped: " MB> text", ">>" and "x>y" are quotes, while
// "MB text>" and "<MB> text" are not. The initials before the '>' may be of
// any length.
bool IsQuote(const std::string& line) {
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos)
        return false;
    i = line.find_first_of(" <>", i);
    return i != std::string::npos && line[i] == '>';
}

bool StartsWith(const std::string& line, std::string_view prefix) {
    return std::string_view(line).substr(0, prefix.size()) == prefix;
}

}  // namespace

std::vector<ViewLine> BuildViewLines(std::string_view text, bool showKludges) {
    std::vector<ViewLine> lines;

    // Splitting and classifying in one pass. Dropping a hidden kludge line as
    // it is found is the same as removing it afterwards, and keeps the pass
    // linear for bodies of many thousand kludge lines.
    std::string current;
    auto finishLine = [&] {
        ViewLine line;
        line.text = std::move(current);
        current.clear();
        if (IsKludge(line.text)) {
            if (!showKludges)
                return;
            line.colour = kKludgeColour;
        } else if (IsQuote(line.text)) {
            line.colour = kQuoteColour;
        }
        lines.push_back(std::move(line));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r')
            current.push_back(c);
        if (c == '\n' || i + 1 == text.size())
            finishLine();
    }

    if (lines.empty())
        return lines;

    // The last significant line is the last one that is neither empty nor a
    // kludge; when there is none, the first line stands in for it.
    size_t last = lines.size() - 1;
    while (last > 0 && (lines[last].text.empty() || IsKludge(lines[last].text)))
        --last;

    // The line above the last significant one is looked at as a tearline
    // only when the last significant line is the third or later: in a
    // message of just a tearline and an origin the first line stays text.
    if (last >= 2 && StartsWith(lines[last - 1].text, kTearline)) {
        lines[last - 1].colour = kTearlineColour;
    }
    if (StartsWith(lines[last].text, kOrigin) || StartsWith(lines[last].text, kTearline)) {
        lines[last].colour = kTearlineColour;
    }
    return lines;
}

}  // namespace korvina::letterpad
