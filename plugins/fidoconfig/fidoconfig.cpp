// fidoconfig: the areas of the husky tossers (hpt and its companions), read
// from their fidoconfig. Pass-through areas are listed with no base, so that the
// list shows they keep no messages.
#include <korvina/plugin.h>

#include <QApplication>

#include "plugins/fidoconfig/fido_config.h"
#include "plugins/tosserareas/config_file_dialog.h"

namespace {

// Relative paths of a fidoconfig are taken from the file's own directory.
korvina::tosser::TosserConfig LoadConfig(const std::string& path, const std::string&) {
    return korvina::husky::LoadFidoconfig(path);
}

korvina::tosser::TosserSource g_source({
    "fidoconfig",
    "fidoconfig",
    korvina::husky::DefaultConfigPath,
    LoadConfig,
    nullptr,
});

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = AreaConfig;
    return "Read the areas of the husky tossers' fidoconfig.";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    g_source.Init(services);
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    g_source.Done();
}

KORVINA_EXPORT void KORVINA_CALL Config() {
    // A dialog needs the application object; without one there is nothing
    // to show it with.
    if (QApplication::instance())
        korvina::tosser::EditSource(g_source);
}

KORVINA_EXPORT void KORVINA_CALL OnIdle(int time) {
    g_source.Idle(time);
}

KORVINA_EXPORT int KORVINA_CALL CfgGetEchoesNumber() {
    return g_source.Count();
}

KORVINA_EXPORT int KORVINA_CALL CfgGetEchoInfo(int index, EchoInfo* out) {
    return g_source.Fill(index, out) ? 1 : 0;
}

KORVINA_EXPORT int KORVINA_CALL CfgGetAreaInfo(int index, AreaInfo* out) {
    return g_source.FillInfo(index, out) ? 1 : 0;
}

KORVINA_CHECK_TYPE(GetDescription)
KORVINA_CHECK_TYPE(Init)
KORVINA_CHECK_TYPE(Done)
KORVINA_CHECK_TYPE(Config)
KORVINA_CHECK_TYPE(OnIdle)
KORVINA_CHECK_TYPE(CfgGetEchoesNumber)
KORVINA_CHECK_TYPE(CfgGetEchoInfo)
KORVINA_CHECK_TYPE(CfgGetAreaInfo)
