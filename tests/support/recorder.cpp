/*
 * Keeps the call log and the behaviours by tag in function-local statics, built on first use, so a
 * plug-in may log however early it is loaded.
 */
#include "tests/support/recorder.h"

#include <cstdio>
#include <cstdlib>

namespace recorder {
namespace {

std::map<std::string, Behaviour>& Behaviours() {
    static std::map<std::string, Behaviour> behaviours;
    return behaviours;
}

}  // namespace

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string> LogOf(const std::string& tag) {
    std::vector<std::string> lines;
    // The dot keeps tag "a" from also matching lines of "ab".
    const std::string prefix = tag + ".";
    for (const std::string& line : Log())
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

void Append(const std::string& line) {
    Log().push_back(line);
    if (const char* path = std::getenv("RECORDER_LOG_FILE")) {
        // Closing after each line flushes it, so another process can read it at once.
        if (FILE* file = std::fopen(path, "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
}

std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(Log());
    return taken;
}

// The reference survives the adding of other tags, but not Reset.
Behaviour& Of(const std::string& tag) {
    return Behaviours()[tag];
}

void Reset() {
    Log().clear();
    Behaviours().clear();
}

}  // namespace recorder

void RecorderLog(const char* line) {
    recorder::Append(line != nullptr ? line : "(null)");
}
