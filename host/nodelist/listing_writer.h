// Writes listing lines to a file through one buffer:
//   zone:net/node.point   bbs(...) place(...) name(...) phone(...) other(...)
// with the address parts as unsigned decimals and CR LF at the end of every
// line. Texts are written byte for byte, whatever they hold.
#pragma once

#include <string>
#include <string_view>

#include "host/nodelist/nodelist_fields.h"
#include "korvina/plugin.h"
#include "platform/files.h"

namespace korvina::nodelist {

class ListingWriter {
  public:
    explicit ListingWriter(platform::File& file);

    void WriteLine(const FtnAddress& address, const std::string_view (&texts)[kTextFields]);
    // Writes what is buffered. False when any write so far has failed.
    bool Flush();

  private:
    void Append(std::string_view text);
    void AppendNumber(unsigned value);

    platform::File& file_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace korvina::nodelist
