// The echo list and the navigation bar inside the real reader: the main
// window with all seven plug-ins of the build, on the sample tree, driven
// with keys and clicks as a user would.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/gui/host_globals.h"
#include "host/gui/main_frame.h"
#include "platform/dospath.h"
#include "reader_plugins.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"
#include "tools/sampletree/sample_tree.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<QString>>;

template <size_t N>
std::vector<std::string> WithDll(const char* const (&names)[N]) {
    std::vector<std::string> files;
    for (const char* name : names)
        files.push_back(std::string(name) + ".dll");
    return files;
}

class PanelsInReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(korvina::sampletree::WriteSampleTree(dir_ + "/tree", error)) << error;
        PrepareTree();
        env_.emplace_back("KORVINA_DRIVE_D", (dir_ + "/tree/d").c_str());
        env_.emplace_back("KORVINA_DRIVE_F", (dir_ + "/tree/f").c_str());

        // The reader's own directory: the plug-ins, their list and the settings.
        fs::create_directory_symlink(PLUGIN_DIR, dir_ + "/plugins");
        std::ofstream list(dir_ + "/plugins.cfg");
        for (const std::string& name : Plugins())
            list << name << "\n";
        list.close();
        std::ofstream(dir_ + "/korvina.cfg") << "[korvina]\nname=Pavel Kelmo\n" << Settings();
        cwd_.emplace(dir_);
        const std::string cfg = "/cfg:" + dir_ + "/korvina.cfg";
        const char* argv[] = {"korvina", cfg.c_str()};
        korvina::InitSettingsPath(2, argv);

        frame_ = std::make_unique<korvina::gui::CMainFrame>();
        ASSERT_TRUE(frame_->Create());
        frame_->resize(800, 500);
        frame_->show();
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
        list_ = frame_->findChild<QTreeWidget*>(QStringLiteral("areaList"));
        bar_ = frame_->findChild<QDockWidget*>(QStringLiteral("navigationBar"));
        ASSERT_NE(list_, nullptr);
        ASSERT_NE(bar_, nullptr);
    }

    // The plug-in list of the reader, and what the settings file holds for
    // the plug-ins.
    // The reader's plug-ins for the FastEcho configuration of the sample.
    virtual std::vector<std::string> Plugins() const { return WithDll(kReaderPlugins); }
    virtual std::string Settings() const { return ""; }
    // Changes the tree before the reader starts on it.
    virtual void PrepareTree() {}

    void TearDown() override {
        // The reader goes before what it runs on is put back.
        frame_.reset();
        cwd_.reset();
        env_.clear();
    }

    korvina::PluginHost& Host() const { return *korvina::gui::Globals().host; }
    std::string CurrentEcho() const {
        const char* echo = Host().CurrentEchoName();
        return echo ? echo : "";
    }
    int CurrentMessage() const { return Host().CurrentMessageNumber(nullptr); }

    Rows ListRows() const {
        Rows rows;
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list_->topLevelItem(i);
            rows.push_back({item->text(0), item->text(1), item->text(2)});
        }
        return rows;
    }
    QPoint RowCentre(int row) const {
        return list_->visualItemRect(list_->topLevelItem(row)).center();
    }
    void Click(const char* text) {
        for (QPushButton* button : bar_->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String(text)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text;
    }
    // A key as the user types it: to whatever has the keyboard in the frame.
    void Type(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : frame_.get(), key);
    }

    const korvina::fixtures::ScratchDir scratch_{"korvina-reader-"};
    const std::string dir_ = scratch_.path();
    // The drives and HOME this test set.
    std::list<korvina::fixtures::ScopedEnv> env_;
    std::optional<korvina::fixtures::ScopedCurrentDirectory> cwd_;
    std::unique_ptr<korvina::gui::CMainFrame> frame_;
    QTreeWidget* list_ = nullptr;
    QDockWidget* bar_ = nullptr;
};

TEST_F(PanelsInReaderTest, ReadingTheSampleTreeWithListAndBar) {
    // Totals from the bases; unread: the messages after the highest one read.
    EXPECT_EQ(ListRows(), (Rows{{"RU.FIDO", "6", "3"},
                                {"SU.GENERAL", "5", "1"},
                                {"RU.LINUX", "4", "4"},  // never read: all unread
                                {"N5020.SYSOP", "3", "2"},
                                {"FIDOTEST", "2", "2"},
                                {"NetMail", "5", "3"}}));
    EXPECT_TRUE(list_->isVisible());
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_EQ(list_->header()->sectionSize(0), list_->viewport()->width() - 200);

    // Enter on the selected first row opens RU.FIDO at its first unread letter.
    ASSERT_EQ(QApplication::focusWidget(), list_);
    Type(Qt::Key_Return);
    EXPECT_EQ(CurrentEcho(), "RU.FIDO");
    EXPECT_EQ(CurrentMessage(), 4);
    EXPECT_FALSE(list_->isVisible());
    EXPECT_TRUE(bar_->isVisible());
    // The bar floats beside the reader without taking its keyboard.
    EXPECT_EQ(QApplication::activeWindow(), frame_.get());

    struct Step {
        const char* button;
        int message;
    };
    for (const Step& step :
         {Step{">", 5}, Step{"<<", 1}, Step{">>", 6}, Step{"<", 5}, Step{">", 6}, Step{">", 6}}) {
        SCOPED_TRACE(step.button);
        Click(step.button);
        EXPECT_EQ(CurrentMessage(), step.message);
    }
    // The arrow keys still reach the reader after clicks on the bar.
    Type(Qt::Key_Left);
    EXPECT_EQ(CurrentMessage(), 5);

    // "^" leaves the echo: the list comes back with that row read anew.
    Click("^");
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(list_->isVisible());
    EXPECT_FALSE(bar_->isVisible());
    // All read up to the last one, whatever was shown after it.
    EXPECT_EQ(ListRows()[0], (std::vector<QString>{"RU.FIDO", "6", "0"}));
    EXPECT_EQ(QApplication::focusWidget(), list_);

    // A double click enters another echo; Escape leaves it.
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, RowCentre(5));
    EXPECT_EQ(CurrentEcho(), "NetMail");
    EXPECT_TRUE(bar_->isVisible());
    Click(">");
    EXPECT_EQ(CurrentMessage(), 4);
    Type(Qt::Key_Escape);
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(list_->isVisible());
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_EQ(ListRows()[5], (std::vector<QString>{"NetMail", "5", "1"}));
    EXPECT_EQ(ListRows()[0], (std::vector<QString>{"RU.FIDO", "6", "0"}));
}

// A first start with no tosser configuration anywhere: the list says what
// was looked for; once crashmail's file appears where crashmail keeps it,
// the reader lists its areas without a restart.
class FirstStartTest : public PanelsInReaderTest {
  protected:
    std::vector<std::string> Plugins() const override { return WithDll(kAllReaderPlugins); }
    std::string Settings() const override {
        // Where the sources look: a home of the test's own, and a fidoconfig
        // that is not there; drive D without a FastEcho configuration.
        return "[fidoconfig]\nfile=" + home_ + "/fido/config\n";
    }
    void SetUp() override {
        env_.emplace_back("HOME", home_.c_str());
        env_.emplace_back("CMCONFIGFILE", nullptr);
        PanelsInReaderTest::SetUp();
    }
    // The tree has its FastEcho file; a first start has none.
    void PrepareTree() override {
        fs::remove(dir_ + "/tree/d/" + korvina::sampletree::kFastEchoConfig);
    }
    const korvina::fixtures::ScratchDir homeDir_{"korvina-home-"};
    const std::string home_ = homeDir_.path();
};

TEST_F(FirstStartTest, SaysWhatWasLookedForUntilAConfigurationAppears) {
    auto* notice = frame_->findChild<QLabel*>(QStringLiteral("noConfiguration"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    const QString text = notice->text();
    EXPECT_TRUE(text.contains(QString::fromStdString(home_ + "/.crashmail/crashmail.prefs")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(home_ + "/fido/config")));
    EXPECT_TRUE(text.contains(QString::fromStdString(dir_ + "/tree/d/fido/fe/fastecho.cfg")));
    EXPECT_TRUE(text.contains(QStringLiteral("Plugin manager")));
    EXPECT_EQ(ListRows(), (Rows{{"NetMail", "5", "3"}})) << "the netmail area stays reachable";
    EXPECT_LE(notice->geometry().bottom(), list_->geometry().top());

    // Inside an echo the notice goes with the list, and comes back with it.
    Type(Qt::Key_Return);
    EXPECT_FALSE(notice->isVisible());
    Type(Qt::Key_Escape);
    EXPECT_TRUE(notice->isVisible());

    // crashmail's own file appears: the source sees it at its next look.
    fs::create_directories(home_ + "/.crashmail");
    std::ofstream(home_ + "/.crashmail/crashmail.prefs")
        << "AREA \"RU.FIDO\" 2:5020/1234.5 JAM \"" << dir_ << "/tree/d/fido/echo/ru.fido\"\n"
        << "AREA \"R50.SYSOP\" 2:5020/1234.5\n";
    Host().Idle(static_cast<int>(::time(nullptr)) + 60);
    EXPECT_FALSE(notice->isVisible());
    // (The netmail's first unread one was shown on entering it.)
    EXPECT_EQ(
        ListRows(),
        (Rows{{"RU.FIDO", "6", "3"}, {"R50.SYSOP", "pass-through", ""}, {"NetMail", "5", "2"}}));
}

}  // namespace
