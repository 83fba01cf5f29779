// Text lines, the way the system's text files have them.
//
// A line ends at a line feed, and a carriage return in front of it belongs to
// the line end. A carriage return that is the very last byte of the text is
// taken as a line end cut short and belongs to the line end too. Every other
// byte, NUL and a lone carriage return included, is part of its line. Files
// from DOS systems (nodelists) may also end at a Ctrl-Z (byte 26); a reader
// that is told so stops there.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvina::platform {

// One line of a whole text: the line without its end, and the end as it
// stands ("\n", "\r\n", a lone "\r" at the very end, or "" for a last line
// without one), so that a file can be written back byte for byte.
struct TextLine {
    std::string_view text;
    std::string_view end;
};

// Takes the first line off `rest` into `line`. False when `rest` is empty.
bool TakeLine(std::string_view& rest, TextLine& line);

// Cuts a byte stream, handed over in chunks of any size, into lines.
//
// A line that lies whole inside one chunk is handed on without being copied;
// only a line that spans chunks is gathered, so memory follows the longest
// line, not the input.
class LineReader {
  public:
    // Gets each line without its line end. The view is valid for the call.
    using Sink = std::function<void(std::string_view line)>;
    enum class CtrlZ { IsText, EndsInput };

    explicit LineReader(Sink sink, CtrlZ ctrlZ = CtrlZ::IsText)
        : sink_(std::move(sink)), ctrlZEnds_(ctrlZ == CtrlZ::EndsInput) {}

    // Takes the next chunk. False once a Ctrl-Z has ended the input; later
    // chunks are ignored, so the caller may stop reading.
    bool Feed(std::string_view chunk);
    // The end of the input: hands on a last line that had no line end.
    void Finish();

  private:
    void Emit(std::string_view line);

    Sink sink_;
    bool ctrlZEnds_;
    std::string pending_;  // the start of a line that continues in the next chunk
    bool ended_ = false;
};

}  // namespace korvina::platform
