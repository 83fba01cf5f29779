// One plug-in library of the table and its entry points.
#pragma once

#include <string>
#include <string_view>

#include "korvina/plugin.h"
#include "platform/library.h"

namespace korvina {

// Where a record stands in its load. Only the record's own transitions below
// change it, so the rules live in one place:
//   LoadFailed  - the library did not load (or was freed): no module, no
//                 entry points;
//   Loaded      - the library is loaded and its exports are looked up;
//   Initialised - its Init returned nonzero in this load;
//   Disabled    - its Init returned 0: every entry point is null, and it is
//                 never called again, not even Done.
enum class PluginState { LoadFailed, Loaded, Initialised, Disabled };

class PluginRecord {
  public:
    // Loads the library at `path` and keeps it under `name` (the library's
    // file name, lowercased). A library that does not load still makes a
    // record, in LoadFailed with the loader's message; its entry points stay
    // null until ResolveEntryPoints.
    PluginRecord(std::string name, std::string_view path);
    PluginRecord(const PluginRecord&) = delete;
    PluginRecord& operator=(const PluginRecord&) = delete;

    const std::string name;

    PluginState state() const { return state_; }
    bool IsLoaded() const { return module_.IsLoaded(); }
    // Why the library did not load, in the system loader's words; empty
    // when it loaded.
    const std::string& LoadError() const { return loadError_; }

    // The entry points, in the contract's order; null where the library
    // exports no such name. Called by the groups; set by the transitions.
#define KORVINA_RECORD_ENTRY(export_name) export_name##Proc export_name = nullptr;
    KORVINA_FOR_EACH_EXPORT(KORVINA_RECORD_ENTRY)
    KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_RECORD_ENTRY)
#undef KORVINA_RECORD_ENTRY

    // Looks up the 28 exports and the optional 1.2 ones by their exact names;
    // all null without a module.
    void ResolveEntryPoints();
    // Calls Init when present and records the outcome; a 0 disables the record.
    void Initialise(const HostServices* services);
    // Calls Done (when the library is loaded and exports it), then frees the library.
    void Finish();
    // Hands the library over without Done, for a record that was never
    // started; the record is left without module and entry points.
    platform::SharedLibrary ReleaseModule();

  private:
    void ClearEntryPoints();

    platform::SharedLibrary module_;
    std::string loadError_;
    PluginState state_ = PluginState::LoadFailed;
};

}  // namespace korvina
