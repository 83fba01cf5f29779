// Test set-up that undoes itself: each guard puts back what it changed when
// it goes, also when a failed assertion ends the test early.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace korvina::fixtures {

// Sets (or, with a null value, unsets) an environment variable.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Sets the time zone (TZ) and has the C library read it again, also when it
// puts the previous zone back.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<ScopedEnv> tz_;
};

// Changes the process's current directory (a host path).
class ScopedCurrentDirectory {
  public:
    explicit ScopedCurrentDirectory(const std::string& path);
    ~ScopedCurrentDirectory();
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

  private:
    std::string old_;
};

// Installs a handler at one of the platform's seams (modal dialogs, message
// boxes, file and font dialogs: any setter that returns the handler it
// replaced), and puts the previous one back:
//   ScopedHandler modal(platform::SetModalHandler, [](QDialog& d) { ... });
template <typename Handler>
class ScopedHandler {
  public:
    using Setter = Handler (*)(Handler);
    ScopedHandler(Setter set, std::type_identity_t<Handler> handler)
        : set_(set), previous_(set(std::move(handler))) {}
    ~ScopedHandler() { set_(std::move(previous_)); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

  private:
    Setter set_;
    Handler previous_;
};

}  // namespace korvina::fixtures
