// letterpad.dll: the message panel. While an echo area is current it shows
// the current message in the host's client window: sender, receiver and
// subject above the message text.
//
// The panel reads messages only through the host and keeps one set of
// windows per loaded library, created hidden in Init and destroyed in Done.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstring>

#include "korvina/plugin.h"
#include "platform/messagebox.h"
#include "platform/qt/ui.h"
#include "platform/vkeys.h"
#include "plugins/letterpad/config_dialog.h"
#include "plugins/letterpad/fido_view.h"
#include "plugins/letterpad/message_text.h"

namespace {

using korvina::letterpad::CFidoView;
using korvina::letterpad::CharFormat;
namespace platform = korvina::platform;

constexpr int kViewTop = 120;

struct PanelState {
    HostServices services{};
    QPointer<CFidoView> view;
    std::array<QPointer<QLabel>, 3> captions;
    std::array<QPointer<QLabel>, 3> values;
    std::array<QPointer<QLineEdit>, 3> edits;
    // Nothing in this system starts editing yet; while it is on, only Escape
    // is taken (it cancels the message being created).
    int editMode = 0;
    CharFormat normalFormat;
    CharFormat systemFormat;
};

PanelState& State() {
    static PanelState state;
    return state;
}

QWidget* Client() {
    return platform::WidgetFromHandle(State().services.hwndClient);
}

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

void ShowPanel(bool visible) {
    PanelState& s = State();
    for (auto& label : s.captions) {
        if (label)
            label->setVisible(visible);
    }
    for (auto& label : s.values) {
        if (label)
            label->setVisible(visible);
    }
    if (s.view)
        s.view->setVisible(visible);
}

void ShowCurrentMessage() {
    PanelState& s = State();
    if (!s.services.HostGetMessage)
        return;
    const MessageRecord* p = s.services.HostGetMessage(0, 1);
    if (!p)
        return;  // no base or no such message: the screen keeps what it shows

    // The record and its text belong to the message base and live only until
    // the next call into it, so everything is taken at once.
    MessageRecord record;
    std::memcpy(&record, p, sizeof record);
    const std::string text = korvina::letterpad::TextForDisplay(record.text);
    const std::string from =
        korvina::letterpad::FieldForDisplay(record.fromName, sizeof record.fromName) +
        korvina::letterpad::FormatAddress(record.from);
    const std::string to =
        korvina::letterpad::FieldForDisplay(record.toName, sizeof record.toName) +
        korvina::letterpad::FormatAddress(record.to);
    const std::string subject =
        korvina::letterpad::FieldForDisplay(record.subject, sizeof record.subject);

    if (s.values[0])
        s.values[0]->setText(FromUtf8(from));
    if (s.values[1])
        s.values[1]->setText(FromUtf8(to));
    if (s.values[2])
        s.values[2]->setText(FromUtf8(subject));
    if (s.view) {
        s.view->SetText(text);
        s.view->setFocus();
    }
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top, int right,
                  int bottom) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    // Names and subjects are shown as they are, never as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, right - left, bottom - top);
    label->hide();
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int right, int bottom) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, right - left, bottom - top);
    edit->hide();
    return edit;
}

void DestroyWindows() {
    PanelState& s = State();
    delete s.view.data();
    for (auto& label : s.captions)
        delete label.data();
    for (auto& label : s.values)
        delete label.data();
    for (auto& edit : s.edits)
        delete edit.data();
}

bool IsCtrlDown() {
    return platform::IsKeyDown(platform::VK_CONTROL);
}

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = Panel;
    return "This is a simple plugin to view and edit messages";
}

KORVINA_EXPORT void KORVINA_CALL Config() {
    PanelState& s = State();
    korvina::letterpad::RunConfigDialog(platform::WidgetFromHandle(s.services.hwndMain),
                                        s.normalFormat, s.systemFormat);
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    // Without a client window the panel would have nowhere to live.
    if (!services || !services->hwndClient)
        return 0;
    PanelState& s = State();
    DestroyWindows();  // a second Init without Done must not leak the first set
    s = PanelState{};
    std::memcpy(&s.services, services, sizeof s.services);
    QWidget* client = Client();

    s.view = new CFidoView(client);
    s.view->hide();
    s.view->setGeometry(0, 0, 0, 0);
    s.view->PrepareView();

    s.captions[0] = MakeLabel(client, "fromCaption", "From:", 10, 10, 60, 30);
    s.captions[1] = MakeLabel(client, "toCaption", "To:", 10, 40, 60, 60);
    s.captions[2] = MakeLabel(client, "subjectCaption", "Subj:", 10, 70, 60, 90);
    s.values[0] = MakeLabel(client, "fromValue", "", 70, 10, 720, 30);
    s.values[1] = MakeLabel(client, "toValue", "", 70, 40, 720, 60);
    s.values[2] = MakeLabel(client, "subjectValue", "", 70, 70, 720, 90);
    s.edits[0] = MakeEdit(client, "fromEdit", 70, 10, 720, 30);
    s.edits[1] = MakeEdit(client, "toEdit", 70, 40, 720, 60);
    s.edits[2] = MakeEdit(client, "subjectEdit", 70, 70, 720, 90);

    if (s.services.HostAddMenuItem) {
        s.services.HostAddMenuItem("Message viewer/editor", "Config", 0, &Config);
    }
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    DestroyWindows();
    State() = PanelState{};
}

KORVINA_EXPORT void KORVINA_CALL OnSize(int cx, int cy) {
    PanelState& s = State();
    if (!s.view)
        return;
    s.view->setGeometry(0, kViewTop, std::max(0, cx), std::max(0, cy - kViewTop));
    s.view->viewport()->update();
}

KORVINA_EXPORT void KORVINA_CALL OnSetCurrentEcho(const char* name) {
    PanelState& s = State();
    if (!name) {
        ShowPanel(false);
        return;
    }
    // A successful move comes back as OnMove, which fills header and text.
    if (s.services.HostGetCurrentMessageNumber && s.services.HostMove) {
        s.services.HostMove(s.services.HostGetCurrentMessageNumber(nullptr), 0);
    }
    ShowPanel(true);
    if (s.view)
        s.view->setFocus();
}

KORVINA_EXPORT void KORVINA_CALL OnMove(int result) {
    if (result == -1)
        return;
    ShowCurrentMessage();
}

KORVINA_EXPORT void KORVINA_CALL OnKeyPressed(int key) {
    PanelState& s = State();
    if (!s.services.HostGetCurrentEcho || !s.services.HostGetCurrentEcho())
        return;

    if (s.editMode != 0) {
        if (key != platform::VK_ESCAPE)
            return;
        for (auto& edit : s.edits) {
            if (edit)
                edit->hide();
        }
        for (auto& label : s.values) {
            if (label)
                label->show();
        }
        s.editMode = s.services.HostSaveMessage ? s.services.HostSaveMessage(nullptr, 1) : 0;
        return;
    }

    switch (key) {
        case platform::VK_UP:
        case platform::VK_DOWN:
        case platform::VK_PRIOR:
        case platform::VK_NEXT:
            if (s.view)
                s.view->ScrollByKey(key);
            break;
        case 'V':
            if (s.view)
                s.view->ToggleKludges();
            break;
        // With Ctrl, Home and End go to the first and the last message;
        // alone, to the top and the bottom of this one's text.
        case platform::VK_HOME:
            if (!IsCtrlDown()) {
                if (s.view)
                    s.view->ScrollByKey(key);
            } else if (s.services.HostMove) {
                s.services.HostMove(1, 0);
            }
            break;
        case platform::VK_END:
            if (!IsCtrlDown()) {
                if (s.view)
                    s.view->ScrollByKey(key);
            } else if (s.services.HostMove && s.services.HostGetTotalMessageNumber) {
                s.services.HostMove(s.services.HostGetTotalMessageNumber(nullptr), 0);
            }
            break;
        // Space reads on: a page down, and at the end of the text the next
        // message, as FidoNet readers do.
        case platform::VK_SPACE:
            if (!s.view)
                break;
            if (s.view->AtBottom()) {
                if (s.services.HostMove)
                    s.services.HostMove(0, 1);
            } else {
                s.view->ScrollByKey(platform::VK_NEXT);
            }
            break;
        default:
            break;
    }
}

// No is the default answer, so that Enter pressed out of habit keeps the mail.
KORVINA_EXPORT int KORVINA_CALL OnDeleteMessage(int /*number*/) {
    const int answer =
        platform::MessageBox(State().services.hwndClient, "Are you sure?", "Delete Message",
                             platform::MB_YESNO | platform::MB_DEFBUTTON2);
    return answer == platform::IDYES ? 1 : 0;
}
