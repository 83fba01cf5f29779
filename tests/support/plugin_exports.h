// The 28 exports of one plug-in library, looked up by name as the host
// looks them up, for tests that drive a plug-in without the real host.
#pragma once

#include <map>
#include <string>

#include "korvina/plugin.h"
#include "platform/library.h"

namespace korvina::fixtures {

struct PluginExports {
#define KORVINA_DECLARE(name) name##Proc name = nullptr;
    KORVINA_FOR_EACH_EXPORT(KORVINA_DECLARE)
#undef KORVINA_DECLARE
    std::string loadError;

    // The library at `path`, loaded once and kept for the whole run.
    static PluginExports& Of(const std::string& path) {
        static std::map<std::string, platform::SharedLibrary> libraries;
        static std::map<std::string, PluginExports> exports;
        if (auto it = exports.find(path); it != exports.end())
            return it->second;
        platform::SharedLibrary& library =
            libraries.emplace(path, platform::SharedLibrary::Load(path)).first->second;
        PluginExports e;
#define KORVINA_LOOKUP(name) e.name = reinterpret_cast<name##Proc>(library.Symbol(#name));
        KORVINA_FOR_EACH_EXPORT(KORVINA_LOOKUP)
#undef KORVINA_LOOKUP
        e.loadError = library.Error();
        return exports.emplace(path, e).first->second;
    }
};

}  // namespace korvina::fixtures
