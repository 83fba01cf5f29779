// Reading a host directory's entries.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>
#include <string_view>

namespace korvina::platform {

// The entries of one host directory, read once from first to last. Closes
// the directory when it goes, on every path out of the loop that reads it.
class DirectoryEntries {
  public:
    explicit DirectoryEntries(const std::string& hostPath) : dir_(::opendir(hostPath.c_str())) {}

    bool IsOpen() const { return dir_ != nullptr; }
    // The next entry's name, "." and ".." left out; null at the end. Valid
    // until the next call.
    const char* Next() {
        if (!dir_)
            return nullptr;
        while (const dirent* e = ::readdir(dir_.get())) {
            const std::string_view name = e->d_name;
            if (name != "." && name != "..")
                return e->d_name;
        }
        return nullptr;
    }

  private:
    struct Closer {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, Closer> dir_;
};

}  // namespace korvina::platform
