// Cuts a byte stream, handed over in chunks of any size, into text lines.
//
// A line ends at a line feed, and a carriage return in front of it belongs to
// the line end. A Ctrl-Z (byte 26) ends the input, as it did for the text
// files of the systems that nodelists come from. A carriage return that is the
// very last byte of the input (before a Ctrl-Z or the end of the file) is
// taken as a line end cut short and dropped too. Every other byte, NUL and a
// lone carriage return included, is part of its line.
//
// A line that lies whole inside one chunk is handed on without being copied;
// only a line that spans chunks is gathered, so memory follows the longest
// line, not the input.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvina::nodelist {

class LineReader {
  public:
    // Gets each line without its line end. The view is valid for the call.
    using Sink = std::function<void(std::string_view line)>;

    explicit LineReader(Sink sink) : sink_(std::move(sink)) {}

    // Takes the next chunk. False once a Ctrl-Z has ended the input; later
    // chunks are ignored, so the caller may stop reading.
    bool Feed(std::string_view chunk);
    // The end of the input: hands on a last line that had no line end.
    void Finish();

  private:
    void Emit(std::string_view line);

    Sink sink_;
    std::string pending_;  // the start of a line that continues in the next chunk
    bool ended_ = false;
};

}  // namespace korvina::nodelist
