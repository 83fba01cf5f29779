/*
 * Makes uniquely named directories and removes them with their contents. MakeScratchDirectory
 * reports failure as an empty path, which ScratchDir turns into an exception and
 * ProcessScratchDirectory into an abort. ScratchDir owns one directory per object, while
 * ProcessScratchDirectory keeps its own in a function static until exit.
 */
#include "tests/support/scratch_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace korvina::fixtures {

std::string MakeScratchDirectory(std::string_view prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so pattern holds the finished path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

const std::string& ProcessScratchDirectory(std::string_view prefix) {
    static const std::string dir = [prefix] {
        std::string made = MakeScratchDirectory(prefix);
        if (made.empty())
            std::abort();
        return made;
    }();
    // Registered after `dir` was built, so it runs before `dir` is destroyed.
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return dir;
}

ScratchDir::ScratchDir(std::string_view prefix) : path_(MakeScratchDirectory(prefix)) {
    // Throwing from the constructor means the destructor does not run, so remove_all is not called
    // with an empty path.
    if (path_.empty())
        throw std::runtime_error("no scratch directory could be made");
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so a Read that follows finds the
    // content. Binary mode keeps line ends as given.
    std::ofstream(file, std::ios::binary) << content;
}

std::string ScratchDir::Read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ScratchDir::MakeDir(const std::string& name) const {
    std::filesystem::create_directories(std::filesystem::path(path_) / name);
}

// Keys are full paths that begin with path_, so two snapshots of the same object can be compared
// with ==. Directories leave no entry, even empty ones.
std::map<std::string, ScratchDir::FileState> ScratchDir::Snapshot() const {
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

}  // namespace korvina::fixtures
