#include "host/core/plugin_record.h"

#include <utility>

namespace korvina {

PluginRecord::PluginRecord(std::string recordName, std::string_view path)
    : name(std::move(recordName)) {
    // A name with a NUL byte in it (a damaged list file) would load some
    // other, shorter name; it makes a record that failed to load instead.
    if (path.find('\0') != std::string_view::npos) {
        loadError_ = "the name holds a NUL byte";
        return;
    }
    module_ = platform::SharedLibrary::Load(path);
    loadError_ = module_.Error();
}

void PluginRecord::ClearEntryPoints() {
#define KORVINA_CLEAR_ENTRY(export_name) export_name = nullptr;
    KORVINA_FOR_EACH_EXPORT(KORVINA_CLEAR_ENTRY)
    KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_CLEAR_ENTRY)
#undef KORVINA_CLEAR_ENTRY
}

void PluginRecord::ResolveEntryPoints() {
    ClearEntryPoints();
    if (!module_.IsLoaded()) {
        state_ = PluginState::LoadFailed;
        return;
    }
#define KORVINA_RESOLVE_ENTRY(export_name) \
    export_name = reinterpret_cast<export_name##Proc>(module_.Symbol(#export_name));
    KORVINA_FOR_EACH_EXPORT(KORVINA_RESOLVE_ENTRY)
    KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_RESOLVE_ENTRY)
#undef KORVINA_RESOLVE_ENTRY
    state_ = PluginState::Loaded;
}

void PluginRecord::Initialise(const HostServices* services) {
    if (state_ != PluginState::Loaded || Init == nullptr)
        return;
    if (Init(services) != 0) {
        state_ = PluginState::Initialised;
        return;
    }
    // A plug-in that refused to start is not touched again in this load,
    // not even by Done: its library stays loaded until the unload frees it.
    ClearEntryPoints();
    state_ = PluginState::Disabled;
}

void PluginRecord::Finish() {
    if (!module_.IsLoaded())
        return;
    if (Done != nullptr)
        Done();
    ClearEntryPoints();
    module_.Unload();
    state_ = PluginState::LoadFailed;
}

platform::SharedLibrary PluginRecord::ReleaseModule() {
    ClearEntryPoints();
    state_ = PluginState::LoadFailed;
    return std::move(module_);
}

}  // namespace korvina
