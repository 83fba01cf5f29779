// stepper.dll: the navigation bar. A floating window of five buttons that
// move through the current echo and leave it; a mode decides when it shows.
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

constexpr char kDescription[] = "This will allow an esay navigation over the messagebase.";

HostServices g_services{};
char g_description[1024];
// Owned by the host's main window as well; QPointer notices when the main
// window takes it down before Done.
QPointer<NavigationWindow> g_window;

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
        korvina::platform::WidgetFromHandle(g_services.hwndMain));
    // The dialog may have ended with Done having run meanwhile.
    if (!mode || !g_window)
        return;
    g_window->SetMode(*mode);
    g_window->ApplyVisibility();
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    if (!services)
        return 0;
    DestroyWindow();
    std::memcpy(&g_services, services, sizeof g_services);
    g_window =
        new NavigationWindow(g_services, korvina::platform::WidgetFromHandle(g_services.hwndMain));
    g_window->SetMode(NavigationMode::MailReadOnly);
    g_window->ApplyVisibility();
    if (g_services.HostAddMenuItem)
        g_services.HostAddMenuItem("Navigation Bar", "Config", 0, Config);
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    DestroyWindow();
}

KORVINA_EXPORT void KORVINA_CALL OnSetCurrentEcho(const char*) {
    if (g_window)
        g_window->ApplyVisibility();
}

// The bar floats: the client window's size is none of its business.
KORVINA_EXPORT void KORVINA_CALL OnSize(int, int) {}
