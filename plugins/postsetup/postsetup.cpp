// postsetup: the area configuration plug-in that contributes the one
// netmail area. Its settings live in memory only: every load starts from the
// defaults again.
#include <korvina/plugin.h>

#include <QApplication>
#include <cstring>

#include "platform/strings.h"
#include "plugins/postsetup/config_dialog.h"

namespace {

using korvina::postsetup::NetmailSettings;

NetmailSettings Defaults() {
    return {"NetMail", "NetMail box", "d:\\fido\\mail\\kelmo"};
}

HostServices g_services;
NetmailSettings g_settings = Defaults();

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = AreaConfig;
    return "Plguin for configuration of all netmail-based features.";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    if (services)
        std::memcpy(&g_services, services, sizeof g_services);
    g_settings = Defaults();
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {}

KORVINA_EXPORT void KORVINA_CALL Config() {
    // A dialog needs the application object; without one there is nothing
    // to show it with.
    if (!QApplication::instance())
        return;
    korvina::postsetup::EditSettings(g_settings);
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
