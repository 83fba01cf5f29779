// Shared-library loading.
#pragma once

#include <string>
#include <string_view>

namespace korvina::platform {

// A loaded shared library. Move-only; an empty one stands for a library that
// failed to load, and carries the loader's message. Unloads on destruction.
class SharedLibrary {
  public:
    SharedLibrary() = default;
    // Loads the library at `path` (through HostPath). Empty on failure, with
    // the loader's message in Error().
    static SharedLibrary Load(std::string_view path);

    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary();

    bool IsLoaded() const { return handle_ != nullptr; }
    // Why Load failed, in the system loader's words; empty otherwise.
    const std::string& Error() const { return error_; }
    // The exported symbol of exactly that name, or null.
    void* Symbol(const char* name) const;
    // Unloads now; the library becomes empty.
    void Unload();

  private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace korvina::platform
