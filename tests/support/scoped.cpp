/*
 * Each constructor saves the process-wide state before changing it and the destructor writes it
 * back, so overlapping guards must end in reverse order, as nested scopes do.
 */
#include "tests/support/scoped.h"

#include <stdlib.h>

#include <time.h>

#include <filesystem>

namespace korvina::fixtures {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name))
        old_ = old;
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    tz_.emplace("TZ", zone);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    // TZ must be back before tzset reads it; left to the member's own destructor, it would be
    // restored too late.
    tz_.reset();
    ::tzset();
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path)
    : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    std::error_code ignored;
    // The error_code overload keeps a vanished directory from throwing out of a destructor.
    std::filesystem::current_path(old_, ignored);
}

}  // namespace korvina::fixtures
