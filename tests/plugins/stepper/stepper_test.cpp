// stepper.dll against a test host that keeps a current echo and records
// every move the bar asks for; the bar is driven with real clicks and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvina/plugin.h"
#include "platform/library.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "tests/support/fake_settings.h"
#include "tests/support/scoped.h"

namespace {

using korvina::platform::SharedLibrary;
using Move = std::pair<int, int>;

// Drives the navigation bar and its configuration dialog against host functions that record what
// they are asked. Those functions carry no context argument, so they reach the running test's
// TestHost through the global host, which SetUp sets and TearDown clears. A click goes through the
// plug-in to HostMove or HostSetCurrentEcho, and the latter reports the new echo back to the
// plug-in, which shows or hides the bar. The library stays loaded between tests, so Init and Done
// mark each life of the plug-in, and initialised_ tells TearDown whether a Done is still owed.
struct TestHost {
    std::string current;  // empty: the echo list is showing
    int total = 0;
    // Each entry holds the two arguments of HostMove in order, number and how.
    std::vector<Move> moves;
    // nullopt stands for a null name, so leaving an echo stays distinct from selecting one with an
    // empty name.
    std::vector<std::optional<std::string>> selections;
    int totalAsked = 0;
    struct MenuItem {
        std::string popup, item;
        int position;
        MenuHandlerProc handler;
    };
    std::vector<MenuItem> menu;
    // The plug-in's own notification export, filled in by SetUp; while it is null, a change of
    // echo is recorded but not passed on.
    OnSetCurrentEchoProc panelOnSetCurrentEcho = nullptr;
};
TestHost* host = nullptr;

int KORVINA_CALL HostMove(int number, int how) {
    host->moves.push_back({number, how});
    // With how 0 the number is a position and must lie in 1..total: with 42 messages {42, 0}
    // succeeds, and in an empty echo {0, 0} gives -1. Other values of how ignore the number and
    // succeed.
    return how == 0 && (number < 1 || number > host->total) ? -1 : 1;
}
int KORVINA_CALL HostSetCurrentEcho(const char* name) {
    host->selections.push_back(name ? std::optional<std::string>(name) : std::nullopt);
    // Set before the plug-in is notified, so that a HostGetCurrentEcho from inside the
    // notification already gives the new echo.
    host->current = name ? name : "";
    if (host->panelOnSetCurrentEcho)
        host->panelOnSetCurrentEcho(name);
    return 1;
}
int KORVINA_CALL HostGetTotalMessageNumber(const char* name) {
    ++host->totalAsked;
    // Answers for a null name, meaning the current echo. The bar is expected to ask that way; a
    // name would get -1 and lead to a wrong move.
    return name ? -1 : host->total;
}
const char* KORVINA_CALL HostGetCurrentEcho() {
    // The pointer leads into host->current and holds until the next change of echo. An empty
    // string is turned into null.
    return host->current.empty() ? nullptr : host->current.c_str();
}
void KORVINA_CALL HostAddMenuItem(const char* popup, const char* item, int position,
                                  MenuHandlerProc handler) {
    // A null text is recorded as "<null>", since building a std::string from a null pointer is
    // undefined.
    host->menu.push_back({popup ? popup : "<null>", item ? item : "<null>", position, handler});
}

SharedLibrary& Library() {
    // Loaded at the first call and kept until the process ends. State inside the plug-in therefore
    // outlives a test, unless Done and Init reset it.
    static SharedLibrary library = SharedLibrary::Load(STEPPER_DLL);
    return library;
}

// The cast is unchecked: Proc has to be the type that belongs to the export named.
template <typename Proc>
Proc Export(const char* name) {
    return reinterpret_cast<Proc>(Library().Symbol(name));
}

// Fills in the configuration dialog: clicks the radio buttons named, then
// the button named, and remembers what the dialog showed when it opened.
struct ConfigAnswer {
    ConfigAnswer(std::vector<QString> radios, QString button)
        : radios(std::move(radios)),
          button(std::move(button)),
          handler(korvina::platform::SetModalHandler, [this](QDialog& dialog) {
              // One title for each dialog opened, so the size of the list also tells how often
              // Config showed one.
              titles.push_back(dialog.windowTitle());
              for (QRadioButton* radio : dialog.findChildren<QRadioButton*>()) {
                  shown.push_back(radio->text());
                  if (radio->isChecked())
                      checkedAtOpen.push_back(radio->text());
              }
              // Clicked in the order given, so the last one named is the one left checked. this->
              // picks the members; the constructor's parameters have the same names but were moved
              // from and are gone when the handler runs.
              for (const QString& text : this->radios) {
                  for (QRadioButton* radio : dialog.findChildren<QRadioButton*>()) {
                      // On the indicator: a short label ends before the button's middle.
                      if (radio->text() == text) {
                          QTest::mouseClick(radio, Qt::LeftButton, {},
                                            QPoint(4, radio->height() / 2));
                      }
                  }
              }
              for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
                  // If no button has this text, nothing is clicked and the dialog's initial
                  // result, Rejected, is returned.
                  if (b->text() == this->button)
                      QTest::mouseClick(b, Qt::LeftButton);
              }
              return dialog.result();
          }) {}

    std::vector<QString> radios;
    QString button;
    std::vector<QString> titles, shown, checkedAtOpen;
    // Declared last, so it is set up after the lists its lambda fills and removed before they are
    // destroyed. The lambda holds this, so a ConfigAnswer has to stay where it was built.
    korvina::fixtures::ScopedHandler<korvina::platform::ModalHandler> handler;
};

class StepperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Library().IsLoaded()) << Library().Error();
        // Set before the services are handed to the plug-in, because the host functions use this
        // pointer without a check.
        host = &state_;
        state_.total = 42;
        state_.panelOnSetCurrentEcho = Export<OnSetCurrentEchoProc>("OnSetCurrentEcho");
        // A plain QWidget has no dock areas, so here the bar is a separate tool window. The
        // docking test brings its own QMainWindow.
        main_ = std::make_unique<QWidget>();
        // Placed away from the screen's corner, so that a bar at the client area's top-left can be
        // told from one at the origin.
        main_->setGeometry(100, 80, 640, 480);
        main_->show();
        services_.hwndMain = main_.get();
        services_.hwndClient = main_.get();
        services_.HostMove = HostMove;
        services_.HostSetCurrentEcho = HostSetCurrentEcho;
        services_.HostGetTotalMessageNumber = HostGetTotalMessageNumber;
        services_.HostGetCurrentEcho = HostGetCurrentEcho;
        services_.HostAddMenuItem = HostAddMenuItem;
        // Message boxes are answered at once with OK and recorded with their text and type, so
        // none waits for a user.
        box_.emplace(korvina::platform::SetMessageBoxHandler,
                     [this](void*, const std::string& text, const std::string&, unsigned type) {
                         boxes_.push_back({text, type});
                         return int(korvina::platform::IDOK);
                     });
    }

    // Done runs while the main window and the host record still exist, since it may use both; the
    // global pointer is cleared last.
    void TearDown() override {
        if (initialised_)
            Export<DoneProc>("Done")();
        box_.reset();
        main_.reset();
        host = nullptr;
    }

    // Initialises the plug-in and then reports that no echo is open. A failed Init returns before
    // initialised_ is set, so no Done follows it.
    void Load() {
        ASSERT_EQ(Export<InitProc>("Init")(&services_), 1);
        initialised_ = true;
        Export<OnSetCurrentEchoProc>("OnSetCurrentEcho")(nullptr);
    }

    QDockWidget* Window() const {
        // Looks below main_ by object name. Null means that the main window is gone or that it has
        // no bar; a bar in another frame is not found.
        return main_ ? main_->findChild<QDockWidget*>(QStringLiteral("navigationBar")) : nullptr;
    }
    QPushButton* Button(const char* text) const {
        for (QPushButton* b : Window()->findChildren<QPushButton*>()) {
            // The whole text must match, which keeps "<" apart from "<<".
            if (b->text() == QLatin1String(text))
                return b;
        }
        return nullptr;
    }
    void Configure(std::vector<QString> radios, QString button) {
        ConfigAnswer answer(std::move(radios), std::move(button));
        Export<ConfigProc>("Config")();
        // Compares the whole list, so it also fails if Config opened no dialog or more than one.
        ASSERT_EQ(answer.titles, (std::vector<QString>{"Stepper Configuration"}));
    }

    TestHost state_;
    HostServices services_{};
    std::unique_ptr<QWidget> main_;
    // A test that calls Done itself sets this back to false, so that TearDown does not call it a
    // second time.
    bool initialised_ = false;
    std::vector<std::pair<std::string, unsigned>> boxes_;
    std::optional<korvina::fixtures::ScopedHandler<korvina::platform::MessageBoxHandler>> box_;
};

TEST_F(StepperTest, DescribesItselfAsPanelWithoutInit) {
    int kind = 0;
    EXPECT_STREQ(Export<GetDescriptionProc>("GetDescription")(&kind),
                 "This will allow an easy navigation over the messagebase.");
    EXPECT_EQ(kind, Panel);
}

TEST_F(StepperTest, ConfigWithoutAWindowAsksToLoadThePluginFirst) {
    // Stays in place over both Config calls; its empty list of titles shows that neither opened
    // the dialog.
    ConfigAnswer answer({}, QStringLiteral("OK"));
    Export<ConfigProc>("Config")();
    Load();
    Export<DoneProc>("Done")();
    initialised_ = false;
    Export<ConfigProc>("Config")();
    EXPECT_TRUE(answer.titles.empty());
    const std::pair<std::string, unsigned> expected{"Please, load this plugin first.",
                                                    korvina::platform::MB_OK};
    // Two equal boxes: one from before the first Init, one from after Done.
    EXPECT_EQ(boxes_, (std::vector<std::pair<std::string, unsigned>>{expected, expected}));
}

TEST_F(StepperTest, InitBuildsAHiddenToolWindowAndItsMenuEntries) {
    Load();
    ASSERT_EQ(state_.menu.size(), 2u);
    EXPECT_EQ(state_.menu[0].popup, "Navigation Bar");
    EXPECT_EQ(state_.menu[0].item, "Config");
    EXPECT_EQ(state_.menu[0].position, 0);
    // Compared as addresses: the menu entry must run the very function the library exports as
    // Config.
    EXPECT_EQ(reinterpret_cast<void*>(state_.menu[0].handler), Library().Symbol("Config"));
    EXPECT_EQ(state_.menu[1].popup, "Navigation Bar");
    EXPECT_EQ(state_.menu[1].item, "&Show the bar");
    EXPECT_EQ(state_.menu[1].position, 1);

    QDockWidget* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Navigation");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
    // Laid out as it will be shown.
    QWidget* strip = window->widget();
    // A window that was not shown yet has not been laid out, so the strip is given its preferred
    // size by hand before positions are read.
    strip->layout()->setGeometry(QRect(QPoint(0, 0), strip->sizeHint()));
    strip->resize(strip->sizeHint());
    std::vector<QPushButton*> buttons;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        buttons.push_back(b);
    // findChildren gives the buttons in child order; sorting by x checks the order the user sees.
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    std::vector<QString> texts;
    for (QPushButton* b : buttons)
        texts.push_back(b->text());
    EXPECT_EQ(texts, (std::vector<QString>{"<<", "<", "^", ">", ">>"}));
    for (size_t i = 1; i < buttons.size(); ++i) {
        // right() is x + width - 1: a button at 0 that is 20 wide ends at 19, and its neighbour
        // starts at 20.
        EXPECT_LE(buttons[i - 1]->geometry().right(), buttons[i]->x()) << "buttons overlap";
    }
    // A button that reaches beyond the strip would be cut off.
    for (QPushButton* b : buttons)
        EXPECT_TRUE(window->widget()->rect().contains(b->geometry()));
}

TEST_F(StepperTest, DefaultModeShowsTheBarOnlyWhileAnEchoIsOpen) {
    Load();
    QDockWidget* window = Window();
    // Called by the test as if the user had opened an echo; the host function passes the change on
    // to the plug-in.
    HostSetCurrentEcho("RU.FIDO");
    EXPECT_TRUE(window->isVisible());
    // It first appears at the top-left corner of the main window's client area.
    EXPECT_EQ(window->pos(), main_->mapToGlobal(QPoint(0, 0)));

    // The click travels the full circle: the plug-in selects a null echo, the host reports that
    // back, and the bar hides in answer.
    QTest::mouseClick(Button("^"), Qt::LeftButton);
    EXPECT_EQ(state_.selections.back(), std::nullopt);
    EXPECT_FALSE(window->isVisible());

    // Moved by the user, it reappears where the user left it.
    window->move(300, 200);
    HostSetCurrentEcho("SU.GENERAL");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(300, 200));
}

TEST_F(StepperTest, ButtonsMoveThroughTheHost) {
    Load();
    HostSetCurrentEcho("RU.FIDO");
    struct Case {
        const char* button;
        int total;
        Move move;
    };
    // Each move is {number, how}. "<<" and ">>" name a position with how 0, and ">>" takes it from
    // the total: 42 messages give {42, 0}. "<" and ">" send number 0 with how 2 and 1.
    const Case cases[] = {
        {"<<", 42, {1, 0}},
        {"<", 42, {0, 2}},
        {">", 42, {0, 1}},
        {">>", 42, {42, 0}},
        // An empty echo: the bar asks for message 0 and the host refuses.
        {">>", 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with " + std::to_string(c.total));
        state_.total = c.total;
        // Cleared for each case, so the comparison also proves that a click makes exactly one
        // move.
        state_.moves.clear();
        QTest::mouseClick(Button(c.button), Qt::LeftButton);
        EXPECT_EQ(state_.moves, std::vector<Move>{c.move});
    }
    // One question for each of the two ">>" cases; the other three buttons do without the total.
    EXPECT_EQ(state_.totalAsked, 2);
    // The one selection is the test's own call before the loop.
    EXPECT_EQ(state_.selections.size(), 1u) << "no button but ^ selects an echo";
}

TEST_F(StepperTest, ConfigurationDecidesWhenTheBarShows) {
    struct Case {
        const char* radio;
        bool inList, inEcho;
    };
    const Case cases[] = {
        {"Always visible", true, true},
        {"Disabled", false, false},
        {"Only in mail-read mode", false, true},
    };
    Load();
    QDockWidget* window = Window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        Configure({QString::fromLatin1(c.radio)}, QStringLiteral("OK"));
        // Checked before any change of echo: OK has to apply the new mode at once. Every round
        // starts in the echo list, because the one before ends by selecting null.
        EXPECT_EQ(window->isVisible(), c.inList);
        HostSetCurrentEcho("RU.FIDO");
        EXPECT_EQ(window->isVisible(), c.inEcho);
        HostSetCurrentEcho(nullptr);
        EXPECT_EQ(window->isVisible(), c.inList);
    }
}

TEST_F(StepperTest, ConfigDialogOpensOnTheModeInForceAndOnlyOkChangesIt) {
    Load();
    QDockWidget* window = Window();
    {
        // Two radio buttons are clicked in a row; they exclude each other, so "Always visible" is
        // in force when OK is pressed.
        ConfigAnswer answer({"Disabled", "Always visible"}, QStringLiteral("OK"));
        Export<ConfigProc>("Config")();
        EXPECT_EQ(answer.shown,
                  (std::vector<QString>{"Always visible", "Disabled", "Only in mail-read mode"}));
        EXPECT_EQ(answer.checkedAtOpen, std::vector<QString>{"Only in mail-read mode"});
    }
    EXPECT_TRUE(window->isVisible()) << "the last click counts";
    {
        ConfigAnswer answer({}, QStringLiteral("Cancel"));
        Export<ConfigProc>("Config")();
        EXPECT_EQ(answer.checkedAtOpen, std::vector<QString>{"Always visible"});
    }

    // "Disabled" is chosen but cancelled; if it had been taken, the bar would be hidden here with
    // no change of echo needed.
    Configure({"Disabled"}, QStringLiteral("Cancel"));
    EXPECT_TRUE(window->isVisible());
    // OK without a click must write back the mode the dialog opened with.
    Configure({}, QStringLiteral("OK"));
    EXPECT_TRUE(window->isVisible());
}

// A 1.2 host keeps the mode: a setting written by Config, read at Init.
using korvina::fixtures::KeptSettings;

TEST_F(StepperTest, TheModeOutlivesTheLoadWhereTheHostKeepsSettings) {
    // Comes before Load, since the kept mode is read at Init.
    korvina::fixtures::UseFakeSettings(services_);
    Load();
    EXPECT_FALSE(Window()->isVisible()) << "nothing kept: only in mail-read mode";
    Configure({"Always visible"}, QStringLiteral("OK"));
    // The mode is kept as a number in text form; "0" is "Always visible".
    EXPECT_EQ(KeptSettings()["stepper/mode"], "0");

    Export<DoneProc>("Done")();
    Load();
    EXPECT_TRUE(Window()->isVisible()) << "always visible, read back at Init";

    // A value nobody wrote falls back to the default.
    for (const char* junk : {"7", "", "0x", "-1"}) {
        SCOPED_TRACE(junk);
        // Planted between two loads: "7" and "-1" are no known mode, the empty text has no digits,
        // and "0x" starts with a valid 0. Reading just the leading digit of "0x" would give
        // "Always visible", which the next check rules out.
        KeptSettings()["stepper/mode"] = junk;
        Export<DoneProc>("Done")();
        Load();
        EXPECT_FALSE(Window()->isVisible());
        HostSetCurrentEcho("RU.FIDO");
        // Hidden in the list rules out "Always visible", and shown in an echo rules out
        // "Disabled", so the default mode is what remains.
        EXPECT_TRUE(Window()->isVisible());
        HostSetCurrentEcho(nullptr);
    }
}

TEST_F(StepperTest, EnterAndEscapeLeaveTheBarOpenAndTheCloseBoxHidesItUntilShown) {
    Load();
    Configure({"Always visible"}, QStringLiteral("OK"));
    QDockWidget* window = Window();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    // Enter must not press one of the buttons either, which would show up here as a move or a
    // selection.
    EXPECT_TRUE(state_.moves.empty());
    EXPECT_TRUE(state_.selections.empty());

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    HostSetCurrentEcho("RU.FIDO");
    // Being closed by the user overrides the mode: even "Always visible" with an echo opened does
    // not bring the bar back, until the menu entry does.
    EXPECT_FALSE(window->isVisible()) << "closed stays closed, whatever the mode";
    state_.menu[1].handler();  // "Show the bar"
    EXPECT_TRUE(window->isVisible());
}

TEST_F(StepperTest, InAMainWindowTheBarStartsDockedAtTheTopAndMayFloat) {
    QMainWindow frame;
    frame.setMenuBar(new QMenuBar(&frame));
    frame.menuBar()->addMenu("&System");
    frame.setCentralWidget(new QWidget(&frame));
    frame.resize(640, 480);
    frame.show();
    // Replaces the fixture's window before Load. The bar then belongs to frame, so it is looked up
    // there and not through Window().
    services_.hwndMain = &frame;
    Load();
    auto* bar = frame.findChild<QDockWidget*>(QStringLiteral("navigationBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    HostSetCurrentEcho("RU.FIDO");
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isFloating());
    EXPECT_EQ(frame.dockWidgetArea(bar), Qt::TopDockWidgetArea);
    // Both rectangles are in the frame's coordinates, so this places the docked bar below the menu
    // bar.
    EXPECT_GE(bar->geometry().top(), frame.menuBar()->geometry().bottom());
    EXPECT_TRUE(bar->features().testFlag(QDockWidget::DockWidgetFloatable));
    EXPECT_TRUE(bar->features().testFlag(QDockWidget::DockWidgetClosable));
    // Its buttons still reach the host from the dock.
    for (QPushButton* b : bar->findChildren<QPushButton*>()) {
        if (b->text() == ">")
            QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_EQ(state_.moves, (std::vector<std::pair<int, int>>{{0, 1}}));

    // Where the frame kept it from the last run, it goes there.
    bar->setFloating(true);
    bar->move(200, 300);  // on the screen, where restoring keeps it
    // Taken before Done, while the bar is still in the frame. Qt matches docks in a saved state by
    // object name, so "navigationBar" has to stay the same between runs.
    const QByteArray state = frame.saveState();
    const QPoint at = bar->pos();
    Export<DoneProc>("Done")();
    QMainWindow next;
    // Restored before the bar exists in this frame; the plug-in has to fetch the kept place itself
    // when Load creates the bar.
    next.restoreState(state);
    next.show();
    services_.hwndMain = &next;
    Load();
    auto* again = next.findChild<QDockWidget*>(QStringLiteral("navigationBar"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isFloating());
    EXPECT_EQ(again->pos(), at);
    HostSetCurrentEcho("RU.FIDO");
    ASSERT_TRUE(again->isVisible());
    // The native window is there once the bar has been shown, so its flags are read after that.
    ASSERT_NE(again->windowHandle(), nullptr);
    EXPECT_TRUE(again->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
        << "a click on the floating bar leaves the keyboard with the reader";
    EXPECT_EQ(again->pos(), at);
    // Both frames are locals and are gone before TearDown, so Done is called here while next still
    // lives.
    Export<DoneProc>("Done")();
    initialised_ = false;
}

TEST_F(StepperTest, DoneRemovesTheWindowEvenAfterTheMainWindowWentFirst) {
    Load();
    ASSERT_NE(Window(), nullptr);
    Export<DoneProc>("Done")();
    // No events are processed in between, so the bar must be deleted within Done and not later by
    // the event loop.
    EXPECT_EQ(Window(), nullptr);
    // A notification that arrives after Done has to be harmless, with no bar left to show.
    Export<OnSetCurrentEchoProc>("OnSetCurrentEcho")("RU.FIDO");

    Load();
    // Destroying the main window destroys its child, the bar, as well. Done then has to notice
    // that and must not delete it again.
    main_.reset();
    Export<DoneProc>("Done")();
    initialised_ = false;
}

}  // namespace
