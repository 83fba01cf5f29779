// The compiled nodelist listing read back: one system per line,
//   zone:net/node.point   bbs(...) place(...) name(...) phone(...) other(...)
// as the nodelist compiler writes it, looked up by address or by sysop name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvina/plugin.h"

namespace korvina::ftn {

struct NodeEntry {
    FtnAddress address{};
    std::string system, place, sysop, phone, flags;  // bytes as listed
};

// One listing line; nullopt when it is not one.
std::optional<NodeEntry> ParseListingLine(std::string_view line);

class NodeListing {
  public:
    // Reads the listing at `path` (DOS or host path). False when the file
    // cannot be read; lines that are not listing lines are skipped.
    bool Load(std::string_view path);
    void Add(NodeEntry entry) { entries_.push_back(std::move(entry)); }

    // Zone 0 (a netmail that names none) stands for any zone: the first
    // system listed with that net, node and point.
    const NodeEntry* Find(const FtnAddress& address) const;
    // Entries whose sysop name contains `part`, ASCII case ignored (names
    // are listed with underscores turned into blanks), at most `limit`.
    std::vector<const NodeEntry*> FindSysop(std::string_view part, size_t limit = 500) const;
    size_t size() const { return entries_.size(); }

  private:
    std::vector<NodeEntry> entries_;
};

// The listing at `path`, read once and again only when the file changes
// (its size or time); null when it cannot be read. Valid until the next call.
const NodeListing* SharedListing(std::string_view path);

// "System, Place": what a header shows beside an address.
std::string SystemAndPlace(const NodeEntry& entry);

}  // namespace korvina::ftn
