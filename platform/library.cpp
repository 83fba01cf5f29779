/*
 * Keeps one dlopen handle: Load fills it or records why it could not, moves hand it over, and the
 * destructor closes it through Unload.
 */
#include "platform/library.h"

#include <dlfcn.h>

#include "platform/dospath.h"

namespace korvina::platform {

SharedLibrary SharedLibrary::Load(std::string_view path) {
    std::string host = HostPath(path);
    // dlopen looks up a name without a slash in the library search path, so with /dir as the
    // current directory "x.so" becomes "/dir/x.so".
    if (host.empty() || host[0] != '/')
        host = CurrentDirectory() + "/" + host;
    SharedLibrary lib;
    lib.handle_ = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle_) {
        // dlerror clears its message as it returns it, so it is called once and the result kept.
        const char* err = ::dlerror();
        lib.error_ = err ? err : "unknown error";
    }
    return lib;
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(other.handle_), error_(std::move(other.error_)) {
    // Otherwise both destructors would close the same handle.
    other.handle_ = nullptr;
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Unload();
        handle_ = other.handle_;
        error_ = std::move(other.error_);
        other.handle_ = nullptr;
    }
    return *this;
}

SharedLibrary::~SharedLibrary() {
    Unload();
}

void* SharedLibrary::Symbol(const char* name) const {
    if (!handle_)
        return nullptr;
    return ::dlsym(handle_, name);
}

void SharedLibrary::Unload() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

}  // namespace korvina::platform
