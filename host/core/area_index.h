// The area list by name.
//
// Echo tags are compared with ASCII letters folded, so the index keys on the
// folded name; each key keeps every position that bears it, in list order, so
// that the rule "the first area of that name that a base serves" is kept
// exactly while a name is found without walking the whole list.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvina/plugin.h"

namespace korvina {

// The host's list of areas. A record is over 3 KB: kept in one block, a
// list of a few hundred areas would be a megabyte of pages fresh from the
// system, each zeroed and mapped on its first touch at every start, while
// records held one by one come from memory the program already has. Records
// stay where they are as the list grows.
using AreaRecords = std::deque<EchoInfo>;

class AreaNameIndex {
  public:
    // Indexes `areas` anew; positions are indexes into `areas`.
    void Build(const AreaRecords& areas);
    void Clear() { positions_.clear(); }
    // The positions of the areas named `name` (ASCII case folded), in list
    // order; empty when there is none.
    const std::vector<int>& Find(std::string_view name) const;

  private:
    std::unordered_map<std::string, std::vector<int>> positions_;
};

}  // namespace korvina
