#include "host/core/plugin_record.h"

namespace korvina {

void PluginRecord::ClearEntryPoints() {
#define KORVINA_CLEAR_ENTRY(export_name) export_name = nullptr;
    KORVINA_FOR_EACH_EXPORT(KORVINA_CLEAR_ENTRY)
    KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_CLEAR_ENTRY)
#undef KORVINA_CLEAR_ENTRY
}

void PluginRecord::ResolveEntryPoints() {
    ClearEntryPoints();
    if (!module.IsLoaded()) {
        state = PluginState::LoadFailed;
        return;
    }
#define KORVINA_RESOLVE_ENTRY(export_name) \
    export_name = reinterpret_cast<export_name##Proc>(module.Symbol(#export_name));
    KORVINA_FOR_EACH_EXPORT(KORVINA_RESOLVE_ENTRY)
    KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_RESOLVE_ENTRY)
#undef KORVINA_RESOLVE_ENTRY
    state = PluginState::Loaded;
}

void PluginRecord::Initialise(const HostServices* services) {
    if (state != PluginState::Loaded || Init == nullptr)
        return;
    if (Init(services) != 0) {
        state = PluginState::Initialised;
        return;
    }
    // A plug-in that refused to start is not touched again in this load,
    // not even by Done: its library stays loaded until the unload frees it.
    ClearEntryPoints();
    state = PluginState::Disabled;
}

void PluginRecord::Finish() {
    if (!module.IsLoaded())
        return;
    if (Done != nullptr)
        Done();
    ClearEntryPoints();
    module.Unload();
    state = PluginState::LoadFailed;
}

}  // namespace korvina
