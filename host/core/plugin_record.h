// One loaded plug-in library and its entry points.
#pragma once

#include <string>

#include "korvina/plugin.h"
#include "platform/library.h"

namespace korvina {

// Where a record stands in its load. Every change of state goes through the
// member functions below, so the rules live in one place:
//   LoadFailed  - the library did not load: no module, no entry points;
//   Loaded      - the library is loaded and its exports are looked up;
//   Initialised - its Init returned nonzero in this load;
//   Disabled    - its Init returned 0: every entry point is null, and it is
//                 never called again, not even Done.
enum class PluginState { LoadFailed, Loaded, Initialised, Disabled };

struct PluginRecord {
    std::string name;  // the library's file name, lowercased
    platform::SharedLibrary module;

#define KORVINA_RECORD_ENTRY(export_name) export_name##Proc export_name = nullptr;
    KORVINA_FOR_EACH_EXPORT(KORVINA_RECORD_ENTRY)
    KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_RECORD_ENTRY)
#undef KORVINA_RECORD_ENTRY

    PluginState state = PluginState::LoadFailed;

    // Sets every entry point to null.
    void ClearEntryPoints();
    // Looks up the 28 exports and the optional 1.2 ones by their exact names;
    // all null without a module.
    void ResolveEntryPoints();
    // Calls Init when present and records the outcome; a 0 disables the record.
    void Initialise(const HostServices* services);
    // Calls Done (when the library is loaded and exports it), then frees the library.
    void Finish();
};

}  // namespace korvina
