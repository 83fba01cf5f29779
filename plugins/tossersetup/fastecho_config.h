// The areas of a FastEcho configuration file, read once into memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korvina/plugin.h"

namespace korvina::fastecho {

class FastEchoConfig {
  public:
    // Reads the file at path (through the path layer). False, with no areas,
    // when it cannot be opened or is shorter than its header.
    bool Load(std::string_view path);
    // Parses a whole file's bytes, as Load does.
    bool Parse(const uint8_t* data, size_t size);

    // The area count the header gives, cut to the records that begin within
    // the file; 0 when nothing was loaded.
    int AreaCount() const { return loaded_ ? areaCount_ : 0; }
    // What was wrong with the count, empty when nothing was.
    const std::string& Damage() const { return damage_; }
    // Copies name, path and description of area index into out and returns
    // true; leaves out untouched and returns false for an index outside the
    // count. An area whose record is cut short by the end of the file gets
    // what the file holds of it.
    bool Fill(int index, EchoInfo* out) const;

    void Clear();

  private:
    void SetCount(int headerCount);

    bool loaded_ = false;
    int areaCount_ = 0;
    std::string damage_;
    std::vector<uint8_t> table_;  // the area table, as much of it as the file holds
};

}  // namespace korvina::fastecho
