// Scratch directories for tests, fuzz targets and benchmarks.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace korvina::fixtures
