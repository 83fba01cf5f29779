// A scratch directory for one test, removed with everything in it at the end,
// and a snapshot of every file in it to prove that nothing was written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace korvina::testing {

class TestDir {
  public:
    TestDir() : path_(fixtures::MakeScratchDirectory("korvina-")) {}
    ~TestDir() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Every regular file below the directory with its bytes and the time it
    // was last written.
    struct FileState {
        std::vector<uint8_t> bytes;
        std::filesystem::file_time_type written;
        bool operator==(const FileState&) const = default;
    };
    std::map<std::string, FileState> Snapshot() const {
        std::map<std::string, FileState> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_)) {
            if (!e.is_regular_file())
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            FileState s{{std::istreambuf_iterator<char>(in), {}}, e.last_write_time()};
            out[e.path().string()] = std::move(s);
        }
        return out;
    }

  private:
    std::string path_;
};

}  // namespace korvina::testing
