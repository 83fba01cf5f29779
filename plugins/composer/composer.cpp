// composer.dll: writing mail. A panel that takes part in the host's message
// creation: Insert (or the menu) starts a new message in the current area,
// R answers the message shown in its area and N answers it by netmail. The
// editor lies over the reader in the client window until the message is
// saved through the host (Ctrl+Enter) or given up (Escape); meanwhile the
// host keeps the reader where it is.
//
// The message is written in the area's default charset with the kludges a
// tosser and other readers expect; the base adds what belongs to its own
// format.
#include <unistd.h>
#include <QPointer>
#include <QStatusBar>
#include <QWidget>

#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/messagebox.h"
#include "platform/qt/ui.h"
#include "platform/strings.h"
#include "platform/vkeys.h"
#include "plugins/composer/draft.h"
#include "plugins/composer/editor_window.h"
#include "plugins/composer/encoding.h"
#include "plugins/composer/message_lines.h"
#include "plugins/ftninfo/ftn_address.h"
#include "plugins/ftninfo/kludges.h"
#include "plugins/letterpad/charset.h"
#include "plugins/letterpad/panel_reading.h"
#include "plugins/letterpad/panel_settings.h"

namespace {

namespace composer = korvina::composer;
namespace ftn = korvina::ftn;
namespace letterpad = korvina::letterpad;
namespace platform = korvina::platform;

constexpr const char* kSection = "composer";
constexpr const char* kMenu = "Message editor";
constexpr int kDefaultWidth = 78;

struct Area {
    int index = -1;
    std::string name;
    int kind = KORVINA_AREA_UNKNOWN;
    FtnAddress address{};
    std::string charset;  // the configuration's default, "" none
};

// What R or N gathered, waiting for the host to start the creation.
struct Pending {
    composer::Original original;
    bool netmail = false;
};

struct State {
    HostServices services{};
    QPointer<composer::ComposerWindow> window;
    std::optional<Pending> pending;
    bool open = false;
    Area area;               // where the message is written
    bool netmail = false;    // written as netmail
    std::string returnEcho;  // after a netmail reply: the echo to go back to
    int returnPosition = 0;
};

State& S() {
    static State state;
    return state;
}

void Status(const QString& text) {
    if (auto* bar = qobject_cast<QStatusBar*>(platform::WidgetFromHandle(S().services.hwndStatus)))
        bar->showMessage(text, 5000);
}

std::optional<Area> FindArea(const std::function<bool(const EchoInfo&, const AreaInfo&)>& match) {
    const HostServices& s = S().services;
    if (!s.HostGetEchoesNumber || !s.HostGetEchoInfo)
        return std::nullopt;
    const int n = s.HostGetEchoesNumber();
    for (int i = 0; i < n; ++i) {
        EchoInfo echo{};
        if (s.HostGetEchoInfo(i, &echo) == 0)
            continue;
        AreaInfo info{};
        info.size = sizeof info;
        if (!s.HostGetAreaInfo || s.HostGetAreaInfo(i, &info) == 0)
            info = AreaInfo{};
        if (!match(echo, info))
            continue;
        Area a;
        a.index = i;
        a.name = std::string(platform::FieldText(echo.name, sizeof echo.name));
        a.kind = info.kind;
        a.address = info.address;
        a.charset = std::string(platform::FieldText(info.charset, sizeof info.charset));
        return a;
    }
    return std::nullopt;
}

std::optional<Area> AreaNamed(const std::string& name) {
    return FindArea([&name](const EchoInfo& e, const AreaInfo&) {
        return platform::EqualsNoCase(platform::FieldText(e.name, sizeof e.name), name);
    });
}

std::optional<Area> NetmailArea() {
    return FindArea(
        [](const EchoInfo&, const AreaInfo& i) { return i.kind == KORVINA_AREA_NETMAIL; });
}

std::string CurrentEcho() {
    const HostServices& s = S().services;
    const char* echo = s.HostGetCurrentEcho ? s.HostGetCurrentEcho() : nullptr;
    return echo ? echo : "";
}

// The charset the area's mail is written in: the reader's default for the
// area, else the configuration's, else the user's.
std::string AreaCharset(const Area& area) {
    const HostServices& s = S().services;
    letterpad::CharsetInputs in;
    in.areaSetting = letterpad::ReadPanelSetting(s, letterpad::AreaCharsetKey(area.name));
    in.areaConfig = area.charset;
    in.userDefault = letterpad::ReadPanelSetting(s, "charset", platform::OemCodePage());
    return letterpad::ChooseCharset(in).iconvName;
}

std::string Setting(const char* key, const std::string& fallback) {
    const HostServices& s = S().services;
    if (!s.HostGetSetting)
        return fallback;
    const char* value = s.HostGetSetting(kSection, key, fallback.c_str());
    return value ? value : fallback;
}

int QuoteWidth() {
    const int width = std::atoi(Setting("width", std::to_string(kDefaultWidth)).c_str());
    return width >= 40 && width <= 200 ? width : kDefaultWidth;
}

QString OriginText() {
    const std::string origin = Setting("origin", "");
    if (!origin.empty())
        return QString::fromUtf8(origin.c_str());
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return QStringLiteral("Korvina");
    return QString::fromLocal8Bit(host);
}

int TzutcMinutes() {
    const time_t now = static_cast<time_t>(platform::SecondsSince1970());
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::vector<std::string> Akas() {
    std::vector<std::string> akas;
    const HostServices& s = S().services;
    for (int i = 0; s.HostGetAka && i < 64; ++i) {
        const char* aka = s.HostGetAka(i);
        if (!aka)
            break;
        akas.emplace_back(aka);
    }
    return akas;
}

QString UserName() {
    const HostServices& s = S().services;
    const char* name = s.HostGetUserName ? s.HostGetUserName() : nullptr;
    return platform::FromAnsi(name ? name : "");
}

QString Decoded(const char* field, size_t capacity, const std::string& iconvName) {
    return QString::fromStdString(
        letterpad::DecodeToUtf8(platform::FieldText(field, capacity), iconvName));
}

// The message shown, as the reader shows it.
std::optional<composer::Original> CurrentOriginal() {
    const HostServices& s = S().services;
    const std::optional<letterpad::Reading> reading = letterpad::ReadCurrentMessage(s);
    if (!reading || !s.HostGetMessage)
        return std::nullopt;
    const MessageRecord* p = s.HostGetMessage(0, 0);
    if (!p)
        return std::nullopt;
    MessageRecord record;
    std::memcpy(&record, p, sizeof record);
    composer::Original o;
    const std::string& cs = reading->choice.iconvName;
    o.fromName = Decoded(record.fromName, sizeof record.fromName, cs);
    o.toName = Decoded(record.toName, sizeof record.toName, cs);
    o.subject = Decoded(record.subject, sizeof record.subject, cs);
    o.from = record.from;
    o.text = QString::fromStdString(reading->text);
    MessageInfo info{};
    info.size = sizeof info;
    if (s.HostGetMessageInfo && s.HostGetMessageInfo(0, &info) != 0 &&
        info.size >= offsetof(MessageInfo, reply))
        o.msgid = QString::fromLatin1(platform::FieldText(info.msgid, sizeof info.msgid).data());
    if (o.msgid.isEmpty())
        if (auto v = ftn::FindKludge(reading->text, "MSGID"))
            o.msgid = QString::fromStdString(std::string(*v));
    return o;
}

void GoBack() {
    State& st = S();
    const HostServices& s = st.services;
    if (st.returnEcho.empty())
        return;
    const std::string echo = st.returnEcho;
    st.returnEcho.clear();
    if (s.HostSetCurrentEcho && s.HostSetCurrentEcho(echo.c_str()) != 0 && s.HostMove)
        s.HostMove(st.returnPosition, KORVINA_MOVE_TO);
}

void CloseEditor() {
    State& st = S();
    st.open = false;
    if (st.window)
        st.window->hide();
}

void Leave() {
    State& st = S();
    if (!st.open || !st.window)
        return;
    if (st.window->Changed() &&
        platform::MessageBox(st.services.hwndMain, "Throw this message away?", "Message editor",
                             platform::MB_YESNO | platform::MB_ICONQUESTION |
                                 platform::MB_DEFBUTTON2) != platform::IDYES)
        return;
    if (st.services.HostSaveMessage)
        st.services.HostSaveMessage(nullptr, 0);
    CloseEditor();
    GoBack();
}

QString SaveError(int code) {
    switch (code) {
        case 1:
            return QStringLiteral("A hook plug-in refused to save the message.");
        case 2:
            return QStringLiteral("A panel plug-in refused to save the message.");
        case 3:
            return QStringLiteral(
                "The message base could not store the message (it said why). Nothing was "
                "written; the text is still here, so you can try again or leave.");
        case 4:
            return QStringLiteral("No area is current, so there is nowhere to save the message.");
        case 5:
            return QStringLiteral("The host is not creating a message any more.");
        default:
            return QStringLiteral("The message could not be saved (error %1).").arg(code);
    }
}

void Save() {
    State& st = S();
    if (!st.open || !st.window)
        return;
    const composer::Draft d = st.window->Current();
    if (d.fromChoices.empty()) {
        st.window->ShowError(QStringLiteral(
            "You have no address to write from: add your AKA in System > Preferences."));
        return;
    }
    if (d.toName.trimmed().isEmpty()) {
        st.window->ShowError(QStringLiteral("Whom is the message to? To is empty."));
        return;
    }
    FtnAddress to{};
    if (st.netmail) {
        const auto parsed = ftn::ParseAddress(d.toAddress.toStdString());
        if (!parsed) {
            st.window->ShowError(QStringLiteral("\"%1\" is not a FidoNet address; write it as "
                                                "zone:net/node or zone:net/node.point.")
                                     .arg(d.toAddress));
            return;
        }
        to = *parsed;
    }
    const FtnAddress from = d.fromChoices.front();

    std::string charset = AreaCharset(st.area);
    composer::NewMessageLines lines;
    lines.fromAddress = QString::fromStdString(ftn::FormatAddress(from));
    lines.reply = d.reply;
    lines.tzutcMinutes = TzutcMinutes();
    lines.echomail = !st.netmail;
    lines.origin = OriginText();
    lines.body = d.body;

    struct Encoded {
        std::string fromName, toName, subject, text;
    };
    auto encode = [&](const std::string& cs) -> std::optional<Encoded> {
        composer::NewMessageLines l = lines;
        l.chrs = composer::ChrsValue(cs);
        Encoded e;
        auto a = composer::EncodeExactly(d.fromName.trimmed(), cs);
        auto b = composer::EncodeExactly(d.toName.trimmed(), cs);
        auto c = composer::EncodeExactly(d.subject, cs);
        if (!a || !b || !c)
            return std::nullopt;
        // The serial is taken once the text is sure to be written this way.
        l.serial = 0;
        auto t = composer::EncodeExactly(composer::BuildMessageText(l), cs);
        if (!t)
            return std::nullopt;
        return Encoded{*a, *b, *c, *t};
    };
    std::optional<Encoded> e = encode(charset);
    if (!e) {
        const std::string ask = "The message holds characters that " + charset +
                                " cannot write. Write it in UTF-8 instead?\n\n"
                                "Readers that do not know UTF-8 will show those lines garbled.";
        if (platform::MessageBox(st.services.hwndMain, ask, "Message editor",
                                 platform::MB_YESNO | platform::MB_ICONQUESTION) !=
            platform::IDYES) {
            st.window->ShowError(QStringLiteral("Not saved: the text does not fit %1.")
                                     .arg(QString::fromStdString(charset)));
            return;
        }
        charset = "UTF-8";
        e = encode(charset);
        if (!e) {
            st.window->ShowError(QStringLiteral("The text cannot be written at all."));
            return;
        }
    }
    // Now the real text, with a fresh MSGID serial.
    lines.chrs = composer::ChrsValue(charset);
    lines.serial = st.services.HostNewMessageId ? st.services.HostNewMessageId() : 0;
    const std::string text = *composer::EncodeExactly(composer::BuildMessageText(lines), charset);

    MessageRecord record{};
    record.from = from;
    record.to = to;
    platform::CopyToField(record.fromName, sizeof record.fromName, e->fromName);
    platform::CopyToField(record.toName, sizeof record.toName, e->toName);
    platform::CopyToField(record.subject, sizeof record.subject, e->subject);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    record.text = buffer.data();

    const int mode = static_cast<int>(st.window->Attributes());
    const int r = st.services.HostSaveMessage ? st.services.HostSaveMessage(&record, mode) : 5;
    if (r != 0) {
        st.window->ShowError(SaveError(r));
        return;
    }
    CloseEditor();
    const HostServices& s = st.services;
    if (!st.returnEcho.empty()) {
        GoBack();
        Status(QStringLiteral("The netmail to %1 is saved in %2.")
                   .arg(d.toName.trimmed(), QString::fromStdString(st.area.name)));
    } else {
        // The new message is the area's last one.
        if (s.HostMove && s.HostGetTotalMessageNumber)
            s.HostMove(s.HostGetTotalMessageNumber(nullptr), 0);
        Status(QStringLiteral("The message is saved in %1.")
                   .arg(QString::fromStdString(st.area.name)));
    }
}

void StartReply(bool byNetmail) {
    State& st = S();
    const HostServices& s = st.services;
    if (st.open || !s.HostBeginCreateMessage)
        return;
    const std::string echo = CurrentEcho();
    if (echo.empty())
        return;
    std::optional<composer::Original> original = CurrentOriginal();
    if (!original) {
        Status(QStringLiteral("There is no message here to answer."));
        return;
    }
    const std::optional<Area> here = AreaNamed(echo);
    const bool hereNetmail = here && here->kind == KORVINA_AREA_NETMAIL;
    if (byNetmail && !hereNetmail) {
        const std::optional<Area> netmail = NetmailArea();
        if (!netmail) {
            platform::MessageBox(s.hwndMain, "There is no netmail area to write the reply to.",
                                 "Message editor", platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
        st.returnEcho = echo;
        st.returnPosition =
            s.HostGetCurrentMessageNumber ? s.HostGetCurrentMessageNumber(nullptr) : 0;
        if (!s.HostSetCurrentEcho || s.HostSetCurrentEcho(netmail->name.c_str()) == 0) {
            st.returnEcho.clear();
            platform::MessageBox(s.hwndMain, "The netmail area cannot be opened.", "Message editor",
                                 platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
    }
    st.pending = Pending{*original, byNetmail || hereNetmail};
    const int r = s.HostBeginCreateMessage();
    st.pending.reset();
    if (r != 0 || !st.open)
        GoBack();
}

void KORVINA_CALL NewMessageCommand() {
    const HostServices& s = S().services;
    if (!S().open && s.HostBeginCreateMessage)
        s.HostBeginCreateMessage();
}

void KORVINA_CALL ReplyCommand() {
    StartReply(false);
}

void KORVINA_CALL NetmailReplyCommand() {
    StartReply(true);
}

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = Panel;
    return "Message editor: new messages, replies and netmail";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    if (!services || !services->hwndClient)
        return 0;
    State& st = S();
    delete st.window.data();
    st = State{};
    KorvinaCopyServices(&st.services, services);
    st.window = new composer::ComposerWindow(platform::WidgetFromHandle(st.services.hwndClient));
    st.window->onSave = [] { Save(); };
    st.window->onLeave = [] { Leave(); };
    if (QWidget* client = platform::WidgetFromHandle(st.services.hwndClient))
        st.window->setGeometry(client->rect());
    if (st.services.HostAddMenuItem) {
        st.services.HostAddMenuItem(kMenu, "New message\tIns", 0, &NewMessageCommand);
        st.services.HostAddMenuItem(kMenu, "Reply\tR", 1, &ReplyCommand);
        st.services.HostAddMenuItem(kMenu, "Reply by netmail\tN", 2, &NetmailReplyCommand);
    }
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    delete S().window.data();
    S() = State{};
}

KORVINA_EXPORT void KORVINA_CALL OnSize(int cx, int cy) {
    if (S().window)
        S().window->setGeometry(0, 0, std::max(0, cx), std::max(0, cy));
}

KORVINA_EXPORT void KORVINA_CALL OnBeginCreateMessage() {
    State& st = S();
    if (st.open || !st.window)
        return;
    const std::string echo = CurrentEcho();
    if (std::optional<Area> found = AreaNamed(echo)) {
        st.area = *found;
    } else {
        st.area = Area{};
        st.area.name = echo;
    }
    st.netmail = st.pending ? st.pending->netmail : st.area.kind == KORVINA_AREA_NETMAIL;
    auto choices = composer::FromChoices(st.area.address, Akas());
    composer::Draft draft;
    QString title;
    const QString area = QString::fromStdString(st.area.name);
    if (st.pending) {
        draft = composer::ReplyDraft(st.pending->original, st.netmail, UserName(),
                                     std::move(choices), QuoteWidth());
        title = st.returnEcho.empty() ? QStringLiteral("Reply in %1").arg(area)
                                      : QStringLiteral("Reply by netmail, in %1").arg(area);
    } else {
        draft = composer::NewDraft(st.netmail, UserName(), std::move(choices));
        title = QStringLiteral("New message in %1").arg(area);
    }
    st.window->Load(draft, title);
    st.open = true;
    st.window->show();
    st.window->raise();
    if (auto* focus = st.window->findChild<QWidget*>(QString::fromLatin1(
            st.pending ? "composerBody" : (st.netmail ? "composerToName" : "composerSubject"))))
        focus->setFocus();
}

KORVINA_EXPORT void KORVINA_CALL OnKeyPressed(int key) {
    State& st = S();
    if (st.open || CurrentEcho().empty())
        return;
    if (platform::IsKeyDown(platform::VK_CONTROL) || platform::IsKeyDown(platform::VK_MENU))
        return;
    if (key == 'R')
        StartReply(false);
    else if (key == 'N')
        StartReply(true);
}

KORVINA_CHECK_TYPE(GetDescription)
KORVINA_CHECK_TYPE(Init)
KORVINA_CHECK_TYPE(Done)
KORVINA_CHECK_TYPE(OnSize)
KORVINA_CHECK_TYPE(OnBeginCreateMessage)
KORVINA_CHECK_TYPE(OnKeyPressed)
