// areapanel.dll: the echo list panel. It shows the host's areas over the
// whole client window while no echo is current, and enters an echo on a
// double click or Enter.
#include <QByteArray>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "korvina/plugin.h"
#include "platform/qt/ui.h"
#include "plugins/areapanel/area_list.h"
#include "plugins/areapanel/areapanel_dialogs.h"
#include "plugins/areapanel/first_start.h"

using korvina::areapanel::CAreaListCtrl;

namespace {

constexpr char kDescription[] = "This plugin allows to browse over the areapanel.";
constexpr char kPopup[] = "areapanel by Dravix";

HostServices g_services{};
bool g_initialised = false;
// The list is a child of the host's client window, which may destroy it
// before Done runs; QPointer tells.
QPointer<CAreaListCtrl> g_list;
// Above the list when no area source found its configuration: what was
// looked for and where to choose a file, in place of an empty list.
QPointer<QLabel> g_notice;
bool g_noticeWanted = false;
int g_width = 10, g_height = 10;
// The echo being read, whose row shows new counts when the list comes back.
QByteArray g_entered;

QWidget* DialogParent() {
    return g_initialised ? korvina::platform::WidgetFromHandle(g_services.hwndMain) : nullptr;
}

void DestroyList() {
    delete g_list.data();
    g_list = nullptr;
    delete g_notice.data();
    g_notice = nullptr;
}

void Layout() {
    if (!g_list)
        return;
    int top = 0;
    if (g_notice && g_noticeWanted) {
        top = std::min(g_notice->heightForWidth(g_width), g_height / 2);
        g_notice->setGeometry(0, 0, g_width, top);
    }
    g_list->setGeometry(0, top, g_width, g_height - top);
}

// Asks the host again whether any source found its configuration.
void UpdateNotice() {
    if (!g_notice)
        return;
    g_noticeWanted = korvina::areapanel::NoAreaSourceFound(g_services);
    if (g_noticeWanted) {
        g_notice->setText(
            QString::fromStdString(korvina::areapanel::NoConfigurationText(g_services)));
    }
    g_notice->setVisible(g_noticeWanted && g_list && !g_list->isHidden());
    Layout();
}

void KORVINA_CALL ShowAbout() {
    korvina::areapanel::ShowAboutDialog(DialogParent());
}

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = Panel;
    return kDescription;
}

namespace {

// The one setting of the list, kept in the host's settings file.
constexpr char kSection[] = "areapanel";
constexpr char kUnreadFirstKey[] = "unreadFirst";

bool HasSettings() {
    return g_initialised && g_services.HostGetVersion &&
           g_services.HostGetVersion() >= KORVINA_VERSION_1_2 && g_services.HostGetSetting &&
           g_services.HostWriteSetting;
}

bool UnreadFirstSetting() {
    if (!HasSettings())
        return false;
    const char* value = g_services.HostGetSetting(kSection, kUnreadFirstKey, "0");
    return value && value[0] == '1';
}

}  // namespace

KORVINA_EXPORT void KORVINA_CALL Config() {
    bool unreadFirst = UnreadFirstSetting();
    const bool before = unreadFirst;
    if (!korvina::areapanel::ShowConfigDialog(DialogParent(), unreadFirst) || unreadFirst == before)
        return;
    if (HasSettings())
        g_services.HostWriteSetting(kSection, kUnreadFirstKey, unreadFirst ? "1" : "0");
    if (g_list) {
        g_list->SetUnreadFirst(unreadFirst);
        g_list->Fill();
    }
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    if (!services || !services->hwndClient)
        return 0;
    DestroyList();
    std::memcpy(&g_services, services, sizeof g_services);
    g_initialised = true;

    QWidget* client = korvina::platform::WidgetFromHandle(g_services.hwndClient);
    // Filled once, in the order the setting asks for: every row's counts
    // ask a base.
    g_list = new CAreaListCtrl(g_services, client, UnreadFirstSetting());
    g_list->setGeometry(0, 0, 10, 10);
    g_list->show();
    g_notice = new QLabel(client);
    g_notice->setObjectName(QStringLiteral("noConfiguration"));
    g_notice->setWordWrap(true);
    g_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g_notice->setMargin(8);
    g_notice->setAutoFillBackground(true);
    UpdateNotice();

    if (g_services.HostAddMenuItem) {
        g_services.HostAddMenuItem(kPopup, "&About", 0, ShowAbout);
        g_services.HostAddMenuItem(kPopup, nullptr, 1, nullptr);
        g_services.HostAddMenuItem(kPopup, "&Config", 2, Config);
    }
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    DestroyList();
    g_initialised = false;
}

KORVINA_EXPORT void KORVINA_CALL OnRefresh() {
    if (g_list)
        g_list->Fill();
    UpdateNotice();
}

KORVINA_EXPORT void KORVINA_CALL OnSize(int cx, int cy) {
    if (!g_list)
        return;
    g_width = cx;
    g_height = cy;
    Layout();
    g_list->update();
}

KORVINA_EXPORT void KORVINA_CALL OnSetCurrentEcho(const char* name) {
    if (!g_list)
        return;
    if (name) {
        g_entered = QByteArray(name);
        g_list->hide();
        if (g_notice)
            g_notice->hide();
        return;
    }
    g_list->RefreshRow(g_entered);
    g_entered.clear();
    g_list->show();
    UpdateNotice();
    g_list->setFocus();
}

// Each export has exactly the type the host calls it through.
KORVINA_CHECK_TYPE(GetDescription)
KORVINA_CHECK_TYPE(Config)
KORVINA_CHECK_TYPE(Init)
KORVINA_CHECK_TYPE(Done)
KORVINA_CHECK_TYPE(OnRefresh)
KORVINA_CHECK_TYPE(OnSize)
KORVINA_CHECK_TYPE(OnSetCurrentEcho)
