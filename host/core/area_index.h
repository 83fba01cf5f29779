// The area list by name.
//
// Echo tags are compared with ASCII letters folded, so the index keys on the
// folded name; each key keeps every position that bears it, in list order, so
// that the rule "the first area of that name that a base serves" is kept
// exactly while a name is found without walking the whole list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvina/plugin.h"

namespace korvina {

// The host's list of areas. A record is over 3 KB, nearly all of it the
// zeros after its texts: each is kept as the bytes of its fields up to the
// last one that is not zero, all of them in one block, and handed out whole
// as a copy. Whole records took a megabyte of pages fresh from the system
// for a few hundred areas at every start, each zeroed and mapped on its
// first touch; these take some tens of KB.
class AreaRecords {
  public:
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear();
    // Keeps `record` byte for byte.
    void Add(const EchoInfo& record);
    // Area `i` as it was added, every byte of it.
    void Get(size_t i, EchoInfo& out) const;
    // Its name, up to its first NUL, as platform::FieldText reads it.
    std::string_view Name(size_t i) const;

  private:
    static constexpr size_t kFields = 4;  // name, path, description, reserved
    struct Entry {
        size_t at;  // where its fields start in bytes_
        uint16_t used[kFields];
    };
    std::vector<Entry> entries_;
    std::string bytes_;
};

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
