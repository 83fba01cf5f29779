// What the recording test plug-ins share with the tests: one call log for
// the whole process and the behaviour each plug-in is told to have. It lives
// in a shared library of its own, so every plug-in and the test see the same
// instance whichever of them loaded it first. With RECORDER_LOG_FILE set,
// every line also goes to that file (for plug-ins running inside another
// process). The recording plug-in (tests/support/recording_plugin.cpp)
// logs into it and acts on a Behaviour.
#pragma once

#include "korvina/plugin.h"

#ifdef __cplusplus
#define RECORDER_API extern "C" __attribute__((visibility("default")))
#else
#define RECORDER_API __attribute__((visibility("default")))
#endif

// For plug-ins written in C: appends one line to the log.
RECORDER_API void RecorderLog(const char* line);

#ifdef __cplusplus

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace recorder {

struct Area {
    std::string name;
    std::string path;
};

// How one plug-in (by tag) answers. The defaults make a cooperative plug-in
// of the kind its tag names.
struct Behaviour {
    int kind = -1;          // -1: the kind the plug-in was built with
    bool storeKind = true;  // false: GetDescription leaves the integer alone
    int initResult = 1;
    std::vector<Area> areas;           // area configuration: what it supplies
    std::vector<std::string> accepts;  // message base: paths it opens; "*" = every
    int total = 0;                     // messages in whichever area is open
    int current = 0;
    int saveAnswer = 1;  // OnSaveMessage / OnDeleteMessage of hooks and panels
    int deleteAnswer = 1;
    int baseSaveAnswer = 1;  // MsgBaseSaveMessage / MsgBaseDeleteMessage
    int baseDeleteAnswer = 1;
    int attrAnswer = 0;
    // A base that opens each echo at its first message; until one is open,
    // total and current answer -1 (the window tests' base).
    bool opensAtFirst = false;
    // Contract 1.2: how many bytes of MessageInfo/AreaInfo this plug-in knows
    // (a smaller number plays an older plug-in).
    uint32_t infoSize = sizeof(MessageInfo);
    uint32_t areaInfoSize = sizeof(AreaInfo);
    // What the last MsgBaseSaveMessage or OnSaveMessage received.
    std::string savedText;
    const void* savedTextPointer = nullptr;
    const void* savedRecordPointer = nullptr;
    // Called after a call was logged, with the call's name and the plug-in's
    // own copy of the services, so tests can make a plug-in call back.
    std::function<void(const std::string& call, const HostServices& services)> react;
};

// The log: one line per call, "<tag>.<Export>(<arguments>)", in call order.
std::vector<std::string>& Log();
// The log lines of one tag, without the tag.
std::vector<std::string> LogOf(const std::string& tag);
void Append(const std::string& line);
// Every line logged since the last call, oldest first; the log is empty after.
std::vector<std::string> Take();

// The behaviour of the plug-in with that tag; created with defaults.
Behaviour& Of(const std::string& tag);

// Forgets the log and every behaviour.
void Reset();

}  // namespace recorder
#endif
