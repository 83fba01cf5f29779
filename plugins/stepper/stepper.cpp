// stepper.dll: the navigation bar. Five buttons that move through the current
// echo and leave it, docked in the main window or floating; a mode decides
// when the bar shows.
#include <QPointer>
#include <cstring>

#include "korvina/plugin.h"
#include "platform/messagebox.h"
#include "platform/qt/ui.h"
#include "plugins/stepper/navigation_config.h"
#include "plugins/stepper/navigation_window.h"

using korvina::stepper::NavigationMode;
using korvina::stepper::NavigationWindow;

namespace {

constexpr char kDescription[] = "This will allow an easy navigation over the messagebase.";

HostServices g_services{};
char g_description[1024];
// Owned by the host's main window as well; QPointer notices when the main
// window takes it down before Done.
QPointer<NavigationWindow> g_window;

// The mode is kept in the host's settings file, section [stepper], key
// "mode" (0, 1 or 2 as NavigationMode counts), where the host offers that.
constexpr const char* kSection = "stepper";

NavigationMode StoredMode() {
    if (g_services.HostGetSetting == nullptr)
        return NavigationMode::MailReadOnly;
    const char* kept = g_services.HostGetSetting(kSection, "mode", "");
    if (kept != nullptr && kept[0] >= '0' && kept[0] <= '2' && kept[1] == '\0')
        return static_cast<NavigationMode>(kept[0] - '0');
    return NavigationMode::MailReadOnly;
}

void StoreMode(NavigationMode mode) {
    if (g_services.HostWriteSetting == nullptr)
        return;
    const char text[2] = {static_cast<char>('0' + static_cast<int>(mode)), '\0'};
    g_services.HostWriteSetting(kSection, "mode", text);
}

// The menu entry that brings the bar back after its close button hid it.
void KORVINA_CALL ShowBar() {
    if (g_window)
        g_window->ShowAgain();
}

void DestroyWindow() {
    delete g_window.data();
    g_window = nullptr;
}

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = Panel;
    std::strncpy(g_description, kDescription, sizeof g_description - 1);
    return g_description;
}

KORVINA_EXPORT void KORVINA_CALL Config() {
    if (!g_window) {
        korvina::platform::MessageBox(nullptr, "Please, load this plugin first.", "Navigation Bar",
                                      korvina::platform::MB_OK);
        return;
    }
    const auto mode = korvina::stepper::RunNavigationConfig(
        korvina::platform::WidgetFromHandle(g_services.hwndMain), g_window->Mode());
    // The dialog may have ended with Done having run meanwhile.
    if (!mode || !g_window)
        return;
    g_window->SetMode(*mode);
    g_window->ApplyVisibility();
    StoreMode(*mode);
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    if (!services)
        return 0;
    DestroyWindow();
    KorvinaCopyServices(&g_services, services);
    g_window =
        new NavigationWindow(g_services, korvina::platform::WidgetFromHandle(g_services.hwndMain));
    g_window->SetMode(StoredMode());
    g_window->ApplyVisibility();
    if (g_services.HostAddMenuItem) {
        g_services.HostAddMenuItem("Navigation Bar", "Config", 0, Config);
        g_services.HostAddMenuItem("Navigation Bar", "&Show the bar", 1, ShowBar);
    }
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    DestroyWindow();
}

KORVINA_EXPORT void KORVINA_CALL OnSetCurrentEcho(const char*) {
    if (g_window)
        g_window->ApplyVisibility();
}

// The bar is the frame's (docked) or its own (floating): the client
// window's size is none of its business.
KORVINA_EXPORT void KORVINA_CALL OnSize(int, int) {}

// Each export has exactly the type the host calls it through.
KORVINA_CHECK_TYPE(GetDescription)
KORVINA_CHECK_TYPE(Config)
KORVINA_CHECK_TYPE(Init)
KORVINA_CHECK_TYPE(Done)
KORVINA_CHECK_TYPE(OnSetCurrentEcho)
KORVINA_CHECK_TYPE(OnSize)
