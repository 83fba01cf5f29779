// The listing: one line per entry,
//   zone:net/node.point   bbs(...) place(...) name(...) phone(...) other(...)
// with the address parts as unsigned decimals and CR LF at the end of every
// line. Texts are written byte for byte, whatever they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/nodelist/nodelist_fields.h"
#include "korvina/plugin.h"
#include "platform/files.h"

namespace korvina::nodelist {

// The most bytes a listing line takes besides its texts.
inline constexpr size_t kListingLineOverhead = 4 * 5 + 3 + 41;

// Writes the listing line for `address` and the texts of a split line
// (nodelist_fields.h) to `out`, which has room for kListingLineOverhead +
// texts.size() bytes, turning underscores in bbs, place and name into
// spaces. Stores where each text ends in the line in `textEnd`; returns the
// line's length.
size_t FormatListingLine(char* out, const FtnAddress& address, std::string_view texts,
                         const TextEnds& end, size_t (&textEnd)[kTextFields]);

// Where text i begins in a line made by FormatListingLine.
size_t ListingTextBegin(const FtnAddress& address, const size_t (&textEnd)[kTextFields], size_t i);

// The listing file being written: a new file beside the old listing, put in
// its place by Finish, so that the old listing survives every failure.
class ListingFile {
  public:
    // Starts a new listing for `path` (as the system spells it). False when
    // no file can be made beside it, or `path` is not a regular file.
    bool Open(std::string_view path);
    void Write(const char* data, size_t size);
    // Puts the new listing in place of the old one. False, with the old one
    // kept, when any step since Open failed.
    bool Finish();

  private:
    std::optional<platform::ReplacementFile> file_;
    bool failed_ = false;
};

}  // namespace korvina::nodelist
