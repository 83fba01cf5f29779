// msglist.dll: ways into the mail besides one message after another. The
// list of an area's messages (L) and its threads (T in the list), the keys
// that follow a reply chain while reading (P parent, A next reply, T next
// thread), a search of this area or every area (Ctrl+F), next unread across
// the areas (U, from the echo list too), and the node look-up (Ctrl+N).
#include <QPointer>
#include <QStatusBar>
#include <QWidget>
#include <cstring>

#include "korvina/plugin.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"
#include "platform/vkeys.h"
#include "plugins/ftninfo/ftn_address.h"
#include "plugins/ftninfo/next_unread.h"
#include "plugins/ftninfo/node_listing.h"
#include "plugins/letterpad/panel_reading.h"
#include "plugins/msglist/dialogs.h"
#include "plugins/msglist/list_panel.h"

namespace {

using korvina::msglist::ListMode;
using korvina::msglist::ListPanel;
namespace platform = korvina::platform;

constexpr char kPopup[] = "Message list";

// Kept from one host call to the next. The QPointer does not own the panel: it turns null when Qt
// destroys the widget, for example together with its parent, which is why the callbacks test it
// before use.
struct State {
    HostServices services{};
    QPointer<ListPanel> panel;
    // Offered again when the dialog next opens; Init and Done reset it.
    korvina::msglist::SearchQuery lastQuery;
};

State& S() {
    static State state;
    return state;
}

QWidget* MainWindow() {
    return platform::WidgetFromHandle(S().services.hwndMain);
}

// Null both when the host lacks the service and when it reports no area, so callers need only one
// test.
const char* CurrentEcho() {
    return S().services.HostGetCurrentEcho ? S().services.HostGetCurrentEcho() : nullptr;
}

// Empty text leaves what the bar already shows. A handle that gives no QStatusBar makes the cast
// null, and the text is dropped.
void Status(const std::string& text) {
    if (text.empty())
        return;
    if (auto* bar = qobject_cast<QStatusBar*>(platform::WidgetFromHandle(S().services.hwndStatus)))
        bar->showMessage(platform::FromAnsi(text));
}

// The menu can call this while no area is current; nothing is opened then.
void KORVINA_CALL OpenList() {
    if (S().panel && CurrentEcho())
        S().panel->OpenArea(ListMode::Flat);
}

void KORVINA_CALL OpenThreads() {
    if (S().panel && CurrentEcho())
        S().panel->OpenArea(ListMode::Threads);
}

void KORVINA_CALL Search() {
    State& s = S();
    if (!s.panel)
        return;
    // Having no area does not stop a search; the dialog is only told of it.
    const bool inArea = CurrentEcho() != nullptr;
    // Without a query from the dialog no search starts, and the last query stays as it was.
    if (auto query = korvina::msglist::AskSearch(MainWindow(), s.lastQuery, inArea)) {
        s.lastQuery = *query;
        s.panel->StartSearch(*query);
    }
}

void KORVINA_CALL NextUnread() {
    State& s = S();
    // Closed before the move, so that the list does not cover the message moved to. It is closed
    // even when no unread message turns up.
    if (s.panel && s.panel->Showing())
        s.panel->Close();
    Status(korvina::ftn::DescribeNextUnread(korvina::ftn::MoveToNextUnread(s.services)));
}

void KORVINA_CALL LookUpNode() {
    State& s = S();
    // Starts on the sender of the message being read.
    QString start;
    // While the list is showing, no message is being read, so the dialog starts empty.
    if (CurrentEcho() && s.services.HostGetMessage && !(s.panel && s.panel->Showing())) {
        if (const MessageRecord* m = s.services.HostGetMessage(0, 0)) {
            // A netmail that names no zone is looked up in every zone.
            FtnAddress from = m->from;
            // Net 0 together with node 0 counts as no address and leaves the start text empty.
            if (from.net != 0 || from.node != 0) {
                // Zone 1 stands in only so that the text has a two-character "1:" to cut off: net
                // 20, node 30 without a zone becomes "1:20/30" and then "20/30".
                const std::string text =
                    korvina::ftn::FormatAddress({1, from.net, from.node, from.point});
                start = QString::fromStdString(from.zone != 0 ? korvina::ftn::FormatAddress(from)
                                                              : text.substr(2));
            }
        }
    }
    korvina::msglist::NodeLookupDialog dialog(MainWindow(), korvina::letterpad::kNodeListingPath,
                                              start);
    platform::ExecModal(dialog);
}

// The keys while reading that follow the reply chain.
void FollowThread(int key) {
    State& s = S();
    if (!s.services.HostGetCurrentMessageNumber || !s.services.HostMove)
        return;
    const int current = s.services.HostGetCurrentMessageNumber(nullptr);
    // The panel is not tested here: OnKeyPressed is the only caller, and it has checked both the
    // panel and that an area is current.
    const korvina::msglist::Threads& threads = s.panel->CurrentThreads();
    // Positions count from 1, so 0 is free to mean that there is nowhere to go.
    int target = 0;
    const char* none = "";
    switch (key) {
        case 'P':
            target = threads.ParentOf(current);
            none = "This message answers none in this area.";
            break;
        case 'A':
            target = threads.NextReply(current);
            none = "No further reply in this thread.";
            break;
        default:
            target = threads.NextThread(current);
            none = "This is the last thread.";
            break;
    }
    if (target > 0)
        s.services.HostMove(target, KORVINA_MOVE_TO);
    else
        Status(none);
}

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = Panel;
    return "Message list, threads, search, next unread and node look-up";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    // Refused before anything is touched, so the state of an earlier Init survives a failed one.
    if (!services || !services->hwndClient)
        return 0;
    State& s = S();
    // A second Init without Done would otherwise leave the old panel behind, since the QPointer
    // does not delete it. This must come before the reset, which forgets the pointer; deleting
    // null does nothing.
    delete s.panel.data();
    s = State{};
    // The panel is made from this copy and not from the caller's struct, so the copy has to be
    // filled first.
    KorvinaCopyServices(&s.services, services);
    s.panel = new ListPanel(s.services, platform::WidgetFromHandle(s.services.hwndClient));
    if (s.services.HostAddMenuItem) {
        // The callbacks are the functions OnKeyPressed uses too. Threads shows no key because T
        // opens them only from the list; while reading, T goes to the next thread.
        s.services.HostAddMenuItem(kPopup, "&Messages of this area\tL", 0, &OpenList);
        s.services.HostAddMenuItem(kPopup, "&Threads of this area", 1, &OpenThreads);
        s.services.HostAddMenuItem(kPopup, "&Search...\tCtrl+F", 2, &Search);
        s.services.HostAddMenuItem(kPopup, "Next &unread\tU", 3, &NextUnread);
        s.services.HostAddMenuItem(kPopup, nullptr, 4, nullptr);
        s.services.HostAddMenuItem(kPopup, "&Node look-up...\tCtrl+N", 5, &LookUpNode);
    }
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    State& s = S();
    // Deleted before the reset, for the same reason as in Init. Afterwards the panel is null, and
    // the callbacks that need it do nothing.
    delete s.panel.data();
    s = State{};
}

// Negative sizes are raised to 0 before they reach the widget.
KORVINA_EXPORT void KORVINA_CALL OnSize(int cx, int cy) {
    if (S().panel)
        S().panel->setGeometry(0, 0, std::max(0, cx), std::max(0, cy));
}

// A panel that is neither in sight nor searching is not told of the change.
KORVINA_EXPORT void KORVINA_CALL OnSetCurrentEcho(const char* name) {
    if (S().panel && (S().panel->Showing() || S().panel->Searching()))
        S().panel->AreaChanged(name);
}

// Only a positive result is passed on; on any other the panel keeps its place.
KORVINA_EXPORT void KORVINA_CALL OnMove(int result) {
    if (result > 0 && S().panel)
        S().panel->FollowMove();
}

KORVINA_EXPORT void KORVINA_CALL OnRefresh() {
    if (S().panel)
        S().panel->Refreshed();
}

// The bases look at their files on the same tick, before the panels: a
// list in sight then learns what a tosser added to its area.
KORVINA_EXPORT void KORVINA_CALL OnIdle(int /*time*/) {
    if (S().panel)
        S().panel->FollowBase();
}

// The order of the tests gives a key its meaning: Ctrl first, then U, then the keys of a list in
// sight, and last those for reading. T, for example, switches between list and threads in the
// second-last group and jumps to the next thread in the last.
KORVINA_EXPORT void KORVINA_CALL OnKeyPressed(int key) {
    State& s = S();
    if (!s.panel)
        return;
    const bool ctrl = platform::IsKeyDown(platform::VK_CONTROL);
    const bool inEcho = CurrentEcho() != nullptr;
    if (ctrl) {
        if (key == 'F')
            Search();
        else if (key == 'N')
            LookUpNode();
        // Leaves for every Ctrl combination, so that Ctrl+T or Ctrl+L does not act as the plain
        // letter.
        return;
    }
    // Tested ahead of the list and without asking for an area, so it works from the list and from
    // the echo list too.
    if (key == 'U') {
        NextUnread();
        return;
    }
    if (s.panel->Showing()) {
        switch (key) {
            case platform::VK_RETURN:
                s.panel->OpenSelected();
                break;
            case 'T':
                // Search results have no threaded form to switch to, so T does nothing there.
                if (inEcho && s.panel->Mode() != ListMode::Results)
                    s.panel->OpenArea(s.panel->Mode() == ListMode::Threads ? ListMode::Flat
                                                                           : ListMode::Threads);
                break;
            case 'L':
                // Back to the message being read.
                if (inEcho && !s.panel->Searching())
                    s.panel->Close();
                break;
            default:
                break;
        }
        return;
    }
    switch (key) {
        case 'L':
            if (inEcho) {
                // Shift+L brings back the results of a search, plain L the list of the area.
                if (platform::IsKeyDown(platform::VK_SHIFT))
                    s.panel->ReopenResults();
                else
                    OpenList();
            }
            break;
        case 'P':
        case 'A':
        case 'T':
            if (inEcho)
                FollowThread(key);
            break;
        default:
            break;
    }
}

KORVINA_CHECK_TYPE(GetDescription)
KORVINA_CHECK_TYPE(Init)
KORVINA_CHECK_TYPE(Done)
KORVINA_CHECK_TYPE(OnSize)
KORVINA_CHECK_TYPE(OnSetCurrentEcho)
KORVINA_CHECK_TYPE(OnMove)
KORVINA_CHECK_TYPE(OnRefresh)
KORVINA_CHECK_TYPE(OnIdle)
KORVINA_CHECK_TYPE(OnKeyPressed)
