// letterpad.dll: the message panel. While an echo area is current it shows
// the current message in the host's client window: sender, receiver and
// subject with addresses and dates, the attributes, where the message
// stands in its area and the charset it is read in, above the message text;
// the main window's title and status bar follow the message shown.
//
// The panel reads messages only through the host and keeps one set of
// windows per loaded library, created hidden in Init and destroyed in Done.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QWidget>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "korvina/plugin.h"
#include "platform/codepage.h"
#include "platform/messagebox.h"
#include "platform/qt/ui.h"
#include "platform/vkeys.h"
#include "plugins/ftninfo/next_unread.h"
#include "plugins/letterpad/charset_dialog.h"
#include "plugins/letterpad/config_dialog.h"
#include "plugins/letterpad/fido_view.h"
#include "plugins/letterpad/message_text.h"
#include "plugins/letterpad/panel_reading.h"
#include "plugins/letterpad/panel_settings.h"

namespace {

using korvina::letterpad::CFidoView;
using korvina::letterpad::CharFormat;
using korvina::letterpad::TextFormats;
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
    TextFormats formats;
    // Beside the three values: the dates of rows one and two, and row four
    // (attributes; position and charset).
    QPointer<QLabel> fromDate, toDate, attributes, position, charset;
    // The main window's title before the panel first changed it.
    QString mainTitle;
    bool titleSaved = false;
    // The message shown, for the charset menu.
    std::string overrideKey;
    std::string overrideCharset;
    bool showing = false;
    // What its header was built from, so that a tosser's new messages
    // change "3 of 10" without reading or laying out the text again.
    korvina::letterpad::HeaderInput shownInput;
    // The area's count and the current position as last looked at: while
    // the host answers the same, an idle tick does nothing more.
    int seenCount = -1, seenPosition = -1;
    // The status line as this panel last set it.
    QString shownStatus;
    // While the panel follows a change of the base on its own: what it shows
    // then takes no keyboard focus from where the user is.
    bool following = false;
};

// Where the fonts and colours of each kind of line are kept.
struct FormatKey {
    const char* key;
    CharFormat TextFormats::*format;
};
constexpr FormatKey kFormatKeys[] = {
    {"normalFont", &TextFormats::normal},
    {"quotedFont", &TextFormats::quoted},
    {"systemFont", &TextFormats::system},
    {"originFont", &TextFormats::origin},
};

PanelState& State() {
    static PanelState state;
    return state;
}

QWidget* Client() {
    return platform::WidgetFromHandle(State().services.hwndClient);
}

std::array<QPointer<QLabel>, 5> Extras() {
    PanelState& s = State();
    return {s.fromDate, s.toDate, s.attributes, s.position, s.charset};
}

QStatusBar* StatusBar() {
    return qobject_cast<QStatusBar*>(platform::WidgetFromHandle(State().services.hwndStatus));
}

// While a message is read the title and the status bar say which; outside
// an echo they go back to what the host had.
void SetWindowTexts(const QString* title, const QString* status, bool keepStatus = false) {
    PanelState& s = State();
    if (QWidget* main = platform::WidgetFromHandle(s.services.hwndMain)) {
        if (!s.titleSaved) {
            s.mainTitle = main->windowTitle();
            s.titleSaved = true;
        }
        main->setWindowTitle(title ? *title : s.mainTitle);
    }
    if (QStatusBar* bar = StatusBar(); bar && !keepStatus) {
        if (status)
            bar->showMessage(*status);
        else
            bar->clearMessage();
    }
}

// The title and status line of a message or an area. `keepOthers` leaves a
// status line that someone else has set since (a word from another panel
// outlives a count that changed under it).
void ShowWindowTexts(const QString& title, const QString& status, bool keepOthers) {
    PanelState& s = State();
    const QStatusBar* bar = StatusBar();
    const bool ours = !keepOthers || !bar || bar->currentMessage().isEmpty() ||
                      bar->currentMessage() == s.shownStatus;
    SetWindowTexts(&title, ours ? &status : nullptr, !ours);
    if (ours)
        s.shownStatus = status;
}

// The area's name until a message of it is shown.
void ShowAreaName(const char* name, bool keepOthers) {
    const QString area = QString::fromLocal8Bit(name);
    ShowWindowTexts(area + QStringLiteral(" - Korvina"), area, keepOthers);
}

void ShowPanel(bool visible) {
    PanelState& s = State();
    for (auto& label : Extras()) {
        if (label)
            label->setVisible(visible);
    }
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

// The header's labels, the title and the status line.
void ShowHeader(const korvina::letterpad::HeaderTexts& h, bool keepOthers) {
    PanelState& s = State();
    if (s.values[0]) {
        s.values[0]->setText(h.from);
        s.values[0]->setToolTip(h.fromSystem);
    }
    if (s.values[1]) {
        s.values[1]->setText(h.to);
        s.values[1]->setToolTip(h.toSystem);
        QFont font = s.values[1]->font();
        font.setBold(h.toUser);
        s.values[1]->setFont(font);
    }
    if (s.values[2])
        s.values[2]->setText(h.subject);
    const std::pair<QPointer<QLabel>, const QString*> extras[] = {
        {s.fromDate, &h.fromDate}, {s.toDate, &h.toDate},   {s.attributes, &h.attributes},
        {s.position, &h.position}, {s.charset, &h.charset},
    };
    for (const auto& [label, text] : extras)
        if (label)
            label->setText(*text);
    ShowWindowTexts(h.title, h.status, keepOthers);
}

void ShowCurrentMessage() {
    PanelState& s = State();
    std::optional<korvina::letterpad::Reading> reading =
        korvina::letterpad::ReadCurrentMessage(s.services);
    if (!reading)
        return;  // no base or no such message: the screen keeps what it shows
    s.overrideKey = reading->overrideKey;
    s.overrideCharset = reading->charsets.override;
    s.showing = true;
    s.shownInput = std::move(reading->input);
    s.seenCount = s.shownInput.count;
    s.seenPosition = s.shownInput.position;
    ShowHeader(reading->header, s.following);
    if (s.view) {
        s.view->SetText(reading->text);
        if (!s.following)
            s.view->setFocus();
    }
}

// "Charset of this message" (menu and C): the choice is kept for this
// message, and the message is shown again in it.
void KORVINA_CALL ChooseCharset() {
    PanelState& s = State();
    if (!s.showing || s.overrideKey.empty())
        return;
    const auto chosen = korvina::letterpad::ChooseMessageCharset(
        platform::WidgetFromHandle(s.services.hwndMain), s.overrideCharset);
    if (!chosen)
        return;
    korvina::letterpad::WritePanelSetting(s.services, s.overrideKey, *chosen);
    ShowCurrentMessage();
}

// An area without messages shows none: not the header and text of a message
// read in another area.
void ShowNoMessage() {
    PanelState& s = State();
    for (auto& label : s.values) {
        if (label)
            label->clear();
    }
    for (auto& label : Extras()) {
        if (label)
            label->clear();
    }
    s.showing = false;
    if (s.view)
        s.view->SetText(std::string());
    const HostServices& h = s.services;
    if (const char* echo = h.HostGetCurrentEcho ? h.HostGetCurrentEcho() : nullptr)
        ShowAreaName(echo, s.following);
    s.seenCount = h.HostGetTotalMessageNumber ? h.HostGetTotalMessageNumber(nullptr) : -1;
    s.seenPosition = h.HostGetCurrentMessageNumber ? h.HostGetCurrentMessageNumber(nullptr) : -1;
}

bool AreaHasMessages() {
    const HostServices& h = State().services;
    return h.HostGetTotalMessageNumber && h.HostGetTotalMessageNumber(nullptr) > 0;
}

// Shows the current message of the area anew, or none when it has none.
void ShowCurrentPosition() {
    PanelState& s = State();
    if (!AreaHasMessages()) {
        ShowNoMessage();
        return;
    }
    // A successful move comes back as OnMove, which fills header and text.
    if (s.services.HostGetCurrentMessageNumber && s.services.HostMove) {
        s.services.HostMove(s.services.HostGetCurrentMessageNumber(nullptr), KORVINA_MOVE_TO);
    }
}

// Whether the base's current message is still the one shown: by the base's
// own number where it gives MessageInfo (which is then `info`), else by the
// header fields, asked without the text.
bool StillShown(std::optional<MessageInfo>& info) {
    const PanelState& s = State();
    const korvina::letterpad::HeaderInput& shown = s.shownInput;
    if (shown.info && s.services.HostGetMessageInfo) {
        MessageInfo now{};
        now.size = sizeof now;
        if (s.services.HostGetMessageInfo(0, &now) == 0 ||
            now.size < offsetof(MessageInfo, msgid) || now.number != shown.info->number)
            return false;
        info = now;
        return true;
    }
    if (!s.services.HostGetMessage)
        return false;
    const MessageRecord* now = s.services.HostGetMessage(0, KORVINA_TEXT_NONE);
    const MessageRecord& was = shown.record;
    return now && std::memcmp(&now->from, &was.from, sizeof was.from) == 0 &&
           std::memcmp(&now->to, &was.to, sizeof was.to) == 0 &&
           std::memcmp(now->fromName, was.fromName, sizeof was.fromName) == 0 &&
           std::memcmp(now->toName, was.toName, sizeof was.toName) == 0 &&
           std::memcmp(now->subject, was.subject, sizeof was.subject) == 0;
}

// A tosser or a packer changed the open area: the header says where the
// message shown stands now. Only when the message itself went is a message
// read and laid out again.
void FollowBase() {
    PanelState& s = State();
    const HostServices& h = s.services;
    if (s.editMode != 0 || !h.HostGetCurrentEcho || !h.HostGetCurrentEcho() ||
        !h.HostGetTotalMessageNumber || !h.HostGetCurrentMessageNumber)
        return;
    const int count = h.HostGetTotalMessageNumber(nullptr);
    const int position = h.HostGetCurrentMessageNumber(nullptr);
    if (count == s.seenCount && position == s.seenPosition)
        return;  // a quiet tick
    // Looked at once, whatever comes of it: a message that cannot be read
    // is not asked for again on every tick.
    s.seenCount = count;
    s.seenPosition = position;
    std::optional<MessageInfo> info;
    if (count <= 0 || !s.showing || !StillShown(info)) {
        // The message went (packed away), or the area emptied or got its
        // first mail: what is current now is shown where it is, without a
        // move that would take the other panels' places along.
        s.following = true;
        if (count <= 0)
            ShowNoMessage();
        else
            ShowCurrentMessage();
        s.following = false;
        return;
    }
    korvina::letterpad::HeaderInput& in = s.shownInput;
    in.position = position;
    in.count = count;
    if (info)
        in.info = info;
    ShowHeader(korvina::letterpad::BuildHeader(in), true);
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
    for (auto& label : Extras())
        delete label.data();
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
    using korvina::letterpad::ReadPanelSetting;
    using korvina::letterpad::WritePanelSetting;
    const char* echo = s.services.HostGetCurrentEcho ? s.services.HostGetCurrentEcho() : nullptr;
    korvina::letterpad::CharsetSettings charsets;
    charsets.area = echo ? echo : "";
    charsets.userDefault = ReadPanelSetting(s.services, "charset", platform::OemCodePage());
    if (!charsets.area.empty())
        charsets.areaDefault =
            ReadPanelSetting(s.services, korvina::letterpad::AreaCharsetKey(charsets.area));
    const korvina::letterpad::CharsetSettings before = charsets;
    const TextFormats formatsBefore = s.formats;
    korvina::letterpad::RunConfigDialog(platform::WidgetFromHandle(s.services.hwndMain), s.formats,
                                        s.view ? s.view->FontInUse() : QFont(),
                                        s.services.HostGetSetting ? &charsets : nullptr);
    // A font or colour the chooser confirmed counts even when the dialog is
    // cancelled, as it does on the screen: it takes effect at once and is
    // kept the same way.
    if (!(s.formats == formatsBefore)) {
        if (s.view)
            s.view->SetFormats(s.formats);
        for (const FormatKey& kept : kFormatKeys) {
            if (!(s.formats.*kept.format == formatsBefore.*kept.format))
                WritePanelSetting(s.services, kept.key,
                                  korvina::letterpad::EncodeFormat(s.formats.*kept.format));
        }
    }
    if (charsets == before)
        return;
    WritePanelSetting(s.services, "charset", charsets.userDefault);
    if (!charsets.area.empty())
        WritePanelSetting(s.services, korvina::letterpad::AreaCharsetKey(charsets.area),
                          charsets.areaDefault);
    if (s.showing)
        ShowCurrentMessage();
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    // Without a client window the panel would have nowhere to live.
    if (!services || !services->hwndClient)
        return 0;
    PanelState& s = State();
    DestroyWindows();  // a second Init without Done must not leak the first set
    s = PanelState{};
    KorvinaCopyServices(&s.services, services);
    QWidget* client = Client();
    using korvina::letterpad::DecodeFormat;
    using korvina::letterpad::ReadPanelSetting;
    for (const FormatKey& kept : kFormatKeys) {
        if (auto format = DecodeFormat(ReadPanelSetting(s.services, kept.key)))
            s.formats.*kept.format = *format;
    }

    s.view = new CFidoView(client);
    s.view->hide();
    s.view->setGeometry(0, 0, 0, 0);
    s.view->PrepareView();
    s.view->SetFormats(s.formats);

    s.captions[0] = MakeLabel(client, "fromCaption", "From:", 10, 10, 60, 30);
    s.captions[1] = MakeLabel(client, "toCaption", "To:", 10, 40, 60, 60);
    s.captions[2] = MakeLabel(client, "subjectCaption", "Subj:", 10, 70, 60, 90);
    s.values[0] = MakeLabel(client, "fromValue", "", 70, 10, 720, 30);
    s.values[1] = MakeLabel(client, "toValue", "", 70, 40, 720, 60);
    s.values[2] = MakeLabel(client, "subjectValue", "", 70, 70, 720, 90);
    s.edits[0] = MakeEdit(client, "fromEdit", 70, 10, 720, 30);
    s.edits[1] = MakeEdit(client, "toEdit", 70, 40, 720, 60);
    s.edits[2] = MakeEdit(client, "subjectEdit", 70, 70, 720, 90);
    s.fromDate = MakeLabel(client, "fromDate", "", 480, 10, 790, 30);
    s.toDate = MakeLabel(client, "toDate", "", 480, 40, 790, 60);
    s.charset = MakeLabel(client, "charsetValue", "", 480, 70, 790, 90);
    s.attributes = MakeLabel(client, "attributesValue", "", 70, 95, 470, 115);
    s.position = MakeLabel(client, "positionValue", "", 480, 95, 790, 115);

    if (s.services.HostAddMenuItem) {
        s.services.HostAddMenuItem("Message viewer/editor", "Config", 0, &Config);
        s.services.HostAddMenuItem("Message viewer/editor", "Charset of this message", 1,
                                   &ChooseCharset);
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
        s.showing = false;
        s.seenCount = s.seenPosition = -1;
        if (s.titleSaved)
            SetWindowTexts(nullptr, nullptr);
        return;
    }
    // The area's name until a message of it is shown (an empty area shows
    // none).
    ShowAreaName(name, false);
    ShowCurrentPosition();
    ShowPanel(true);
    if (s.view)
        s.view->setFocus();
}

// The bases look at their files on the same tick, before the panels.
KORVINA_EXPORT void KORVINA_CALL OnIdle(int /*time*/) {
    FollowBase();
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
        case 'C':
            ChooseCharset();
            break;
        // With Ctrl, Home and End go to the first and the last message;
        // alone, to the top and the bottom of this one's text.
        case platform::VK_HOME:
            if (!IsCtrlDown()) {
                if (s.view)
                    s.view->ScrollByKey(key);
            } else if (s.services.HostMove) {
                s.services.HostMove(1, KORVINA_MOVE_TO);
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
                // On to the next message, and from the last one of the
                // area to the first unread message of the next area that
                // has any.
                using korvina::ftn::NextUnreadResult;
                if (s.services.HostMove && s.services.HostMove(0, KORVINA_MOVE_NEXT) < 0) {
                    const korvina::ftn::NextUnread next =
                        korvina::ftn::MoveToNextUnread(s.services);
                    if (QStatusBar* bar = StatusBar();
                        bar && next.result != NextUnreadResult::Moved)
                        bar->showMessage(
                            QString::fromStdString(korvina::ftn::DescribeNextUnread(next)));
                }
            } else {
                s.view->ScrollByKey(platform::VK_NEXT);
            }
            break;
        default:
            break;
    }
}

// After a deletion the host refreshes the panels: the message shown is gone,
// and the one that took its place is shown.
KORVINA_EXPORT void KORVINA_CALL OnRefresh() {
    PanelState& s = State();
    if (s.services.HostGetCurrentEcho && s.services.HostGetCurrentEcho())
        ShowCurrentPosition();
}

// No is the default answer, so that Enter pressed out of habit keeps the mail.
KORVINA_EXPORT int KORVINA_CALL OnDeleteMessage(int /*number*/) {
    // Nothing shown, nothing to delete: no question either.
    if (!AreaHasMessages())
        return 0;
    const int answer =
        platform::MessageBox(State().services.hwndClient, "Are you sure?", "Delete Message",
                             platform::MB_YESNO | platform::MB_DEFBUTTON2);
    return answer == platform::IDYES ? 1 : 0;
}

// Each export has exactly the type the host calls it through.
KORVINA_CHECK_TYPE(GetDescription)
KORVINA_CHECK_TYPE(Config)
KORVINA_CHECK_TYPE(Init)
KORVINA_CHECK_TYPE(Done)
KORVINA_CHECK_TYPE(OnSize)
KORVINA_CHECK_TYPE(OnSetCurrentEcho)
KORVINA_CHECK_TYPE(OnMove)
KORVINA_CHECK_TYPE(OnIdle)
KORVINA_CHECK_TYPE(OnKeyPressed)
KORVINA_CHECK_TYPE(OnDeleteMessage)
