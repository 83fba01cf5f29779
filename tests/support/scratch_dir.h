// Scratch directories for tests, fuzz targets and benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvina::fixtures {

// Makes a fresh directory named `prefix` plus six random characters under the
// system's temporary directory. The path, or an empty string when none could
// be made. The caller removes it.
std::string MakeScratchDirectory(std::string_view prefix);

// One scratch directory for the whole process, made on the first call (with
// that call's prefix) and removed with everything in it at exit: for fuzz
// targets and benchmarks, which have no test object to own it. Aborts when no
// directory can be made, since nothing could run without it.
const std::string& ProcessScratchDirectory(std::string_view prefix);

// A scratch directory for one test, removed with everything in it when it
// goes. Throws when none can be made (the test then fails, it cannot run).
class ScratchDir {
  public:
    explicit ScratchDir(std::string_view prefix = "korvina-");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Creates the file (and its directories) with `content`.
    void Write(const std::string& name, const std::string& content) const;
    // The file's bytes; empty when it cannot be read.
    std::string Read(const std::string& name) const;
    void MakeDir(const std::string& name) const;

    // Every regular file below the directory with its bytes and the time it
    // was last written, to prove that nothing was written.
    struct FileState {
        std::vector<uint8_t> bytes;
        std::filesystem::file_time_type written;
        bool operator==(const FileState&) const = default;
    };
    std::map<std::string, FileState> Snapshot() const;

  private:
    std::string path_;
};

}  // namespace korvina::fixtures
