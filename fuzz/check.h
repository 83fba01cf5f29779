// The fuzz targets' own assertion: a failed check names the file and line
// of the call, so that a finding says what broke, and aborts, which the
// fuzzer reports with the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace korvina::fuzz {

inline void Check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!ok) {
        std::fprintf(stderr, "%s:%d: check failed\n", file, line);
        std::abort();
    }
}

}  // namespace korvina::fuzz
