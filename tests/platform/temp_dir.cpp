/*
 * Ties a scratch directory, an environment variable and the working directory to the lifetime of
 * an object. Constructors create or save, destructors remove or restore. Two objects that change
 * the same thing must therefore end in reverse order, as locals do.
 */
#include "tests/platform/temp_dir.h"

#include "tests/support/scratch_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() : path_(korvina::fixtures::MakeScratchDirectory("korvina-platform-")) {
    if (path_.empty())
        throw std::runtime_error("no scratch directory");
}

TempDir::~TempDir() {
    // With an error code remove_all reports trouble without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
    const fs::path file = fs::path(path_) / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream in(fs::path(path_) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void TempDir::MakeDir(const std::string& name) const {
    fs::create_directories(fs::path(path_) / name);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv can invalidate the pointer; old_ stays empty for an
    // unset variable, so the destructor unsets it again.
    if (const char* old = getenv(name))
        old_ = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path)
    : old_(fs::current_path().string()) {
    fs::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    fs::current_path(old_);
}
