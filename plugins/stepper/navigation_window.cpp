#include "plugins/stepper/navigation_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QWindow>

#include "platform/qt/ui.h"

namespace korvina::stepper {

namespace {

struct NavigationButton {
    const char* objectName;
    const char* text;
    const char* tip;
};

constexpr NavigationButton kButtons[] = {
    {"firstButton", "<<", "First message"},        {"previousButton", "<", "Previous message"},
    {"leaveButton", "^", "Back to the echo list"}, {"nextButton", ">", "Next message"},
    {"lastButton", ">>", "Last message"},
};

}  // namespace

NavigationWindow::NavigationWindow(const HostServices& services, QWidget* owner)
    : QDockWidget(QStringLiteral("Navigation"), owner), services_(services) {
    setObjectName(QStringLiteral("navigationBar"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    // The bar never takes the keyboard from the reader: its arrow keys keep
    // working while the bar is docked or floats beside it.
    setFocusPolicy(Qt::NoFocus);
    setFont(platform::DialogFont());
    MakeButtons();
    hide();
    // Docked, the bar spans the window; floating, it is as small as its
    // buttons, as a tool window should be.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating)
            resize(sizeHint());
        KeepKeyboardAway();
    });

    if (auto* frame = qobject_cast<QMainWindow*>(owner)) {
        docked_ = true;
        // Where the user left it last time, when the frame kept that;
        // otherwise docked below the menu bar.
        if (!frame->restoreDockWidget(this))
            frame->addDockWidget(Qt::TopDockWidgetArea, this);
        hide();
    } else {
        setFloating(true);
    }
}

void NavigationWindow::MakeButtons() {
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("navigationButtons"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    const platform::DialogUnits units(font());
    for (const NavigationButton& shown : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(shown.text), strip);
        button->setObjectName(QString::fromLatin1(shown.objectName));
        button->setToolTip(QString::fromLatin1(shown.tip));
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(units.Size(20, 14));
        row->addWidget(button);
    }
    row->addStretch();
    setWidget(strip);

    // The results are not looked at: the host reports every move and every
    // change of echo to all panels, this one included.
    const auto on = [this, strip](const char* name, auto action) {
        connect(strip->findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked,
                this, action);
    };
    on("firstButton", [this] {
        if (services_.HostMove)
            services_.HostMove(1, KORVINA_MOVE_TO);
    });
    on("previousButton", [this] {
        if (services_.HostMove)
            services_.HostMove(0, KORVINA_MOVE_PREV);
    });
    on("leaveButton", [this] {
        if (services_.HostSetCurrentEcho)
            services_.HostSetCurrentEcho(nullptr);
    });
    on("nextButton", [this] {
        if (services_.HostMove)
            services_.HostMove(0, KORVINA_MOVE_NEXT);
    });
    on("lastButton", [this] {
        if (services_.HostGetTotalMessageNumber && services_.HostMove)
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
    applying_ = true;
    if (!visible || closedByUser_) {
        hide();
        applying_ = false;
        return;
    }
    if (!docked_ && !placed_) {
        // Floating beside a plain owner, the bar first shows at the owner's
        // top-left corner; from then on it stays where the user drags it.
        if (QWidget* owner = parentWidget())
            move(owner->mapToGlobal(QPoint(0, 0)));
        placed_ = true;
    }
    show();
    if (isFloating())
        raise();
    applying_ = false;
}

void NavigationWindow::KeepKeyboardAway() {
    // Floating, the bar is a window of its own; like the docked one it must
    // not take the keyboard from the reader when it is clicked. The flag goes
    // on the window as it stands: setting it on the widget would make the
    // window anew, and lose the place it was given.
    if (isFloating() && windowHandle() != nullptr)
        windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, true);
}

void NavigationWindow::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    KeepKeyboardAway();
}

void NavigationWindow::ShowAgain() {
    closedByUser_ = false;
    ApplyVisibility();
}

void NavigationWindow::closeEvent(QCloseEvent* event) {
    // The close button: hidden until the menu entry shows the bar again.
    if (!applying_)
        closedByUser_ = true;
    QDockWidget::closeEvent(event);
}

}  // namespace korvina::stepper
