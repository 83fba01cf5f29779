// postsetup: the area configuration plug-in that contributes the one
// netmail area. Its settings are kept in the host's settings file, section
// [postsetup] (keys name, description, path), where the host offers that
// (contract 1.2); with an older host they live in memory only, and every
// load starts from the defaults again.
#include <korvina/plugin.h>

#include <QApplication>
#include <cstring>
#include <utility>

#include "platform/strings.h"
#include "plugins/postsetup/config_dialog.h"

namespace {

using korvina::postsetup::NetmailSettings;

NetmailSettings Defaults() {
    return {"NetMail", "NetMail box", "d:\\fido\\mail\\kelmo"};
}

HostServices g_services;
NetmailSettings g_settings = Defaults();

constexpr const char* kSection = "postsetup";

bool HasSettingsServices() {
    return g_services.HostGetSetting != nullptr && g_services.HostWriteSetting != nullptr;
}

void LoadSettings() {
    g_settings = Defaults();
    if (!HasSettingsServices())
        return;
    for (auto [key, value] :
         {std::pair{"name", &g_settings.name}, std::pair{"description", &g_settings.description},
          std::pair{"path", &g_settings.path}}) {
        const char* kept = g_services.HostGetSetting(kSection, key, value->c_str());
        // An empty name or path would give an area nobody can select.
        if (kept != nullptr && kept[0] != '\0')
            *value = kept;
    }
}

void SaveSettings() {
    if (!HasSettingsServices())
        return;
    g_services.HostWriteSetting(kSection, "name", g_settings.name.c_str());
    g_services.HostWriteSetting(kSection, "description", g_settings.description.c_str());
    g_services.HostWriteSetting(kSection, "path", g_settings.path.c_str());
}

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = AreaConfig;
    return "Plugin for configuration of all netmail-based features.";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    KorvinaCopyServices(&g_services, services);
    LoadSettings();
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {}

KORVINA_EXPORT void KORVINA_CALL Config() {
    // A dialog needs the application object; without one there is nothing
    // to show it with.
    if (!QApplication::instance())
        return;
    if (korvina::postsetup::EditSettings(g_settings))
        SaveSettings();
}

KORVINA_EXPORT int KORVINA_CALL CfgGetEchoesNumber() {
    return 1;
}

// Every index names the one area.
KORVINA_EXPORT int KORVINA_CALL CfgGetEchoInfo(int /*index*/, EchoInfo* out) {
    if (!out)
        return 0;
    using korvina::platform::CopyToField;
    CopyToField(out->description, sizeof out->description, g_settings.description);
    CopyToField(out->name, sizeof out->name, g_settings.name);
    CopyToField(out->path, sizeof out->path, g_settings.path);
    return 1;
}

// The one area is the netmail, kept as a directory of *.msg files.
KORVINA_EXPORT int KORVINA_CALL CfgGetAreaInfo(int /*index*/, AreaInfo* out) {
    AreaInfo info{};
    info.kind = KORVINA_AREA_NETMAIL;
    korvina::platform::CopyToField(info.baseType, sizeof info.baseType, "MSG");
    return KorvinaFillRecord(out, &info, sizeof info);
}

// Each export has exactly the type the host calls it through.
KORVINA_CHECK_TYPE(GetDescription)
KORVINA_CHECK_TYPE(Init)
KORVINA_CHECK_TYPE(Done)
KORVINA_CHECK_TYPE(Config)
KORVINA_CHECK_TYPE(CfgGetEchoesNumber)
KORVINA_CHECK_TYPE(CfgGetEchoInfo)
KORVINA_CHECK_TYPE(CfgGetAreaInfo)
