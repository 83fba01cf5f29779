// One event log for the recording test plug-ins and the tests that load them.
//
// It lives in a shared library of its own, so every plug-in and the test
// program write into the same list, in the order the calls happened. With
// GUITEST_LOG_FILE set, every line also goes to that file (for plug-ins
// running inside another process).
#pragma once

#include <string>
#include <vector>

#define GUITEST_LOG_API __attribute__((visibility("default")))

namespace korvina::guitest {

GUITEST_LOG_API void Record(const std::string& line);
// Every line recorded since the last call, oldest first.
GUITEST_LOG_API std::vector<std::string> TakeLog();

}  // namespace korvina::guitest
