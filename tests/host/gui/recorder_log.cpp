/*
 * Keeps recorded events in one list that TakeLog hands over and empties, and appends each line to
 * a file as well when the environment names one.
 */
#include "tests/host/gui/recorder_log.h"

#include <cstdio>
#include <cstdlib>

namespace korvina::guitest {

namespace {
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}
}  // namespace

void Record(const std::string& line) {
    Lines().push_back(line);
    if (const char* path = std::getenv("GUITEST_LOG_FILE")) {
        // Closed after each line, so it survives a crash.
        if (FILE* file = std::fopen(path, "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
}

std::vector<std::string> TakeLog() {
    std::vector<std::string> taken;
    taken.swap(Lines());
    return taken;
}

}  // namespace korvina::guitest
