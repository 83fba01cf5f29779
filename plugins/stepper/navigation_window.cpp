#include "plugins/stepper/navigation_window.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QPushButton>

#include "platform/qt/ui.h"

namespace korvina::stepper {

namespace {

struct ButtonSpec {
    const char* objectName;
    const char* text;
    int left;  // dialog units
};

constexpr ButtonSpec kButtons[] = {
    {"firstButton", "<<", 0}, {"previousButton", "<", 20}, {"leaveButton", "^", 45},
    {"nextButton", ">", 70},  {"lastButton", ">>", 90},
};

}  // namespace

NavigationWindow::NavigationWindow(const HostServices& services, QWidget* owner)
    : QDialog(owner), services_(services) {
    setObjectName(QStringLiteral("navigationWindow"));
    // A tool window that never takes the keyboard from the main window: the
    // reader's arrow keys keep working while the bar floats beside it.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Navigation"));
    setFont(platform::DialogFont());
    const platform::DialogUnits units(font());
    setFixedSize(units.Size(110, 15));

    for (const ButtonSpec& spec : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(spec.text), this);
        button->setObjectName(QString::fromLatin1(spec.objectName));
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        platform::PlaceInDialogUnits(button, units, spec.left, 0, 20, 14);
    }
    // The results are not looked at: the host reports every move and every
    // change of echo to all panels, this one included.
    connect(findChild<QPushButton*>(QStringLiteral("firstButton")), &QPushButton::clicked, this,
            [this] {
                if (services_.HostMove)
                    services_.HostMove(1, KORVINA_MOVE_TO);
            });
    connect(findChild<QPushButton*>(QStringLiteral("previousButton")), &QPushButton::clicked, this,
            [this] {
                if (services_.HostMove)
                    services_.HostMove(0, KORVINA_MOVE_PREV);
            });
    connect(findChild<QPushButton*>(QStringLiteral("leaveButton")), &QPushButton::clicked, this,
            [this] {
                if (services_.HostSetCurrentEcho)
                    services_.HostSetCurrentEcho(nullptr);
            });
    connect(findChild<QPushButton*>(QStringLiteral("nextButton")), &QPushButton::clicked, this,
            [this] {
                if (services_.HostMove)
                    services_.HostMove(0, KORVINA_MOVE_NEXT);
            });
    connect(findChild<QPushButton*>(QStringLiteral("lastButton")), &QPushButton::clicked, this,
            [this] {
                if (!services_.HostGetTotalMessageNumber || !services_.HostMove)
                    return;
                services_.HostMove(services_.HostGetTotalMessageNumber(nullptr), KORVINA_MOVE_TO);
            });
}

void NavigationWindow::ApplyVisibility() {
    bool visible = false;
    switch (mode_) {
        case NavigationMode::AlwaysVisible:
            visible = true;
            break;
        case NavigationMode::Disabled:
            visible = false;
            break;
        case NavigationMode::MailReadOnly: {
            const char* echo =
                services_.HostGetCurrentEcho ? services_.HostGetCurrentEcho() : nullptr;
            visible = echo && *echo;
            break;
        }
    }
    if (!visible) {
        hide();
        return;
    }
    if (!placed_) {
        // The first showing puts the bar at the top-left corner of the main
        // window's client area; from then on it stays where the user drags it.
        if (QWidget* owner = parentWidget()) {
            // A Qt main window's own area includes its menu bar; the client
            // area begins below it.
            int top = 0;
            if (const auto* frame = qobject_cast<const QMainWindow*>(owner)) {
                if (const QWidget* menu = frame->menuWidget())
                    top = menu->geometry().bottom() + 1;
            }
            move(owner->mapToGlobal(QPoint(0, top)));
        }
        placed_ = true;
    }
    show();
    raise();
}

void NavigationWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace korvina::stepper
