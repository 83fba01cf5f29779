// The area list by name.
//
// Echo tags are compared with ASCII letters folded, so the index keys on the
// folded name; each key keeps every position that bears it, in list order, so
// that the rule "the first area of that name that a base serves" is kept
// exactly while a name is found without walking the whole list.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvina/plugin.h"

namespace korvina {

class AreaNameIndex {
  public:
    // Indexes `areas` anew; positions are indexes into `areas`.
    void Build(const std::vector<EchoInfo>& areas);
    void Clear() { positions_.clear(); }
    // The positions of the areas named `name` (ASCII case folded), in list
    // order; empty when there is none.
    const std::vector<int>& Find(std::string_view name) const;

  private:
    std::unordered_map<std::string, std::vector<int>> positions_;
};

}  // namespace korvina
