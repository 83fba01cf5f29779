// The 1.2 settings services over a map, for tests that drive a plug-in
// without the real host: what HostWriteSetting stored under "section/key",
// and a HostGetVersion that reports 1.2.
#pragma once

#include <map>
#include <string>

#include "korvina/plugin.h"

namespace korvina::fixtures {

inline std::map<std::string, std::string>& KeptSettings() {
    static std::map<std::string, std::string> kept;
    return kept;
}

inline int KORVINA_CALL FakeVersion12() {
    return KORVINA_VERSION_1_2;
}

inline const char* KORVINA_CALL FakeGetSetting(const char* section, const char* key,
                                               const char* fallback) {
    static std::string value;
    const auto it = KeptSettings().find(std::string(section) + "/" + key);
    value = it != KeptSettings().end() ? it->second : fallback;
    return value.c_str();
}

inline int KORVINA_CALL FakeWriteSetting(const char* section, const char* key, const char* value) {
    KeptSettings()[std::string(section) + "/" + key] = value;
    return 1;
}

// Gives `services` the three, with nothing kept yet.
inline void UseFakeSettings(HostServices& services) {
    KeptSettings().clear();
    services.HostGetVersion = FakeVersion12;
    services.HostGetSetting = FakeGetSetting;
    services.HostWriteSetting = FakeWriteSetting;
}

}  // namespace korvina::fixtures
