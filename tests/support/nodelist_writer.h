// Writes generated FidoNet nodelists for tests and benchmarks: a header
// comment, then zones with their regions, hosts, hubs and nodes (some Pvt,
// Hold or Down), and points behind Boss lines, with the fields and flags that
// real weekly nodelists carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvina::fixtures {

struct GeneratedNodelist {
    size_t lines = 0;     // lines written, each ended by CR LF
    size_t comments = 0;  // lines that begin with ";"
    size_t bosses = 0;    // Boss lines
    size_t bytes = 0;     // size of the file
    // The entries a compiler must list: every line but comments and Bosses.
    size_t Entries() const { return lines - comments - bosses; }
};

// Writes `lines` lines (at least the header's) to `path`, a host path;
// the same seed gives the same file. Nothing when the file cannot be written.
std::optional<GeneratedNodelist> WriteGeneratedNodelist(const std::string& path, size_t lines,
                                                        uint32_t seed = 1);

}  // namespace korvina::fixtures
