#include "host/prefs/preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/nodelist/nodelist_compiler.h"
#include "host/prefs/hotkey_ctrl.h"
#include "host/prefs/property_sheet.h"
#include "host/prefs/sorted_list.h"
#include "host/prefs/texts.h"
#include "platform/dospath.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "prefs_fixture.h"

namespace korvina::prefs::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PreferencesTest : public ScratchTree {
  protected:
    void SetUp() override {
        ScratchTree::SetUp();
        WriteFile("plugins.cfg", "");
    }
    void TearDown() override {
        host_.Unload();
        ScratchTree::TearDown();
    }

    // Loads the user data as the host does at start-up.
    void LoadUser(const std::string& settings) {
        WriteFile("korvina.cfg", settings);
        host_.Unload();
        host_.Load("plugins");
    }

    void RunSheet(std::function<void(QDialog&)> user) {
        ModalScript script(std::move(user));
        RunPreferencesCommand(nullptr, host_, compiler_);
        EXPECT_EQ(script.Runs(), 1);
    }

    static QTabWidget& Tabs(QDialog& d) { return *Control<QTabWidget>(d, "tabs"); }
    static QWidget& Page(QDialog& d, const char* templateId) {
        return *Control<QWidget>(d, templateId);
    }
    static QComboBox& Akas(QDialog& d) { return *Control<QComboBox>(Page(d, "142"), "1016"); }
    static std::vector<std::string> AkaItems(QDialog& d) {
        std::vector<std::string> items;
        for (int row = 0; row < Akas(d).count(); ++row)
            items.push_back(ItemText(Akas(d), row));
        return items;
    }
    static void TypeAka(QDialog& d, const char* text) { Akas(d).setEditText(text); }
    static std::string AkaEdit(QDialog& d) { return ToAnsi(Akas(d).currentText()); }
    static void ClickPage(QDialog& d, const char* page, const char* id) {
        Click(Page(d, page), id);
    }

    std::vector<std::string> SavedAkas() {
        std::vector<std::string> values;
        for (int i = 1; i <= 16; ++i) {
            values.push_back(ReadSetting(("aka" + std::to_string(i)).c_str(), "<absent>"));
        }
        return values;
    }

    PluginHost host_;
    NodelistCompiler compiler_;
};

std::vector<std::string> WithNone(std::vector<std::string> values) {
    values.resize(16, "none");
    return values;
}

TEST_F(PreferencesTest, SheetHasThreePagesAndOpensOnPersonalInfoEveryTime) {
    for (int run = 0; run < 2; ++run) {
        RunSheet([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Preferences");
            QTabWidget& tabs = Tabs(d);
            ASSERT_EQ(tabs.count(), 3);
            EXPECT_EQ(tabs.tabText(0), "Personal Info");
            EXPECT_EQ(tabs.tabText(1), "Keyboard mapping");
            EXPECT_EQ(tabs.tabText(2), "Nodelist ");
            EXPECT_EQ(tabs.currentIndex(), 0);
            EXPECT_EQ(tabs.currentWidget()->objectName(), "142");
            tabs.setCurrentIndex(2);
            Click(d, "1");
        });
    }
}

TEST_F(PreferencesTest, FocusGoesBackWhenTheSheetCloses) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const char* button : {"1", "2"}) {
        RunSheet([button](QDialog& d) {
            Control<QLineEdit>(Page(d, "142"), "1013")->setFocus();
            Click(d, button);
        });
        EXPECT_EQ(QApplication::focusWidget(), edit) << "after button " << button;
    }
}

TEST_F(PreferencesTest, KeyboardMappingKeepsAndStoresNothing) {
    const auto before = Snapshot();
    RunSheet([](QDialog& d) {
        Tabs(d).setCurrentIndex(1);
        QWidget& page = Page(d, "141");
        for (const char* id : {"1017", "1018", "1019", "1020", "1021", "1022"}) {
            EXPECT_TRUE(Control<CHotKeyCtrl>(page, id)->HotKey().isEmpty()) << id;
        }
        auto* prev = Control<CHotKeyCtrl>(page, "1017");
        QTest::keyClick(prev, Qt::Key_Control);  // a modifier alone is no hot key
        EXPECT_TRUE(prev->HotKey().isEmpty());
        QTest::keyClick(prev, Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(prev, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(prev->HotKey(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q))
            << "a field holds one combination";
        Click(d, "1");
    });
    RunSheet([](QDialog& d) {
        Tabs(d).setCurrentIndex(1);
        EXPECT_TRUE(Control<CHotKeyCtrl>(Page(d, "141"), "1017")->HotKey().isEmpty());
        Click(d, "1");
    });
    // OK on the personal info page rewrote the settings with the same data;
    // the key typed on the mapping page is nowhere in them.
    auto after = Snapshot();
    EXPECT_EQ(ReadFile("korvina.cfg").find("Ctrl"), std::string::npos);
    after.erase("korvina.cfg");
    auto beforeWithoutSettings = before;
    beforeWithoutSettings.erase("korvina.cfg");
    EXPECT_EQ(after, beforeWithoutSettings);
}

TEST_F(PreferencesTest, PersonalInfoShowsTheHostsDataAndOkSavesItSorted) {
    LoadUser("[korvina]\nname=Ivan Petrov\naka1=none\naka2=2:5020/2\naka5=2:5020/1\n");
    RunSheet([](QDialog& d) {
        EXPECT_EQ(ToAnsi(Control<QLineEdit>(Page(d, "142"), "1013")->text()), "Ivan Petrov");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/1", "2:5020/2"));
        EXPECT_EQ(AkaEdit(d), "");
        Control<QLineEdit>(Page(d, "142"), "1013")->setText("Ivan Sidorov");
        TypeAka(d, "2:5020/10");
        ClickPage(d, "142", "1018");
        EXPECT_EQ(AkaEdit(d), "2:5020/10") << "the typed text stays";
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/1", "2:5020/10", "2:5020/2"));
        Click(d, "1");
    });
    EXPECT_EQ(host_.UserName(), "Ivan Sidorov");
    EXPECT_THAT(host_.Akas(), ElementsAre("2:5020/1", "2:5020/10", "2:5020/2"));
    EXPECT_EQ(std::string(ReadSetting("name", "")), "Ivan Sidorov");
    EXPECT_EQ(SavedAkas(), WithNone({"2:5020/1", "2:5020/10", "2:5020/2"}));
}

TEST_F(PreferencesTest, AddIgnoresDuplicatesAndStopsAtSixteen) {
    std::string settings = "[korvina]\n";
    for (int i = 1; i <= 14; ++i) {
        settings += "aka" + std::to_string(i) + "=2:5020/" + std::to_string(100 + i) + "\n";
    }
    LoadUser(settings);
    MessageBoxLog boxes;
    RunSheet([&](QDialog& d) {
        TypeAka(d, "2:5020/101@FidoNet");
        ClickPage(d, "142", "1018");
        TypeAka(d, "2:5020/101@fidonet");
        ClickPage(d, "142", "1018");
        EXPECT_EQ(Akas(d).count(), 15) << "listed already, in another case";
        TypeAka(d, "2:5020/99.1");
        ClickPage(d, "142", "1018");
        ASSERT_EQ(Akas(d).count(), 16);
        EXPECT_THAT(boxes.Boxes(), IsEmpty());
        // The seventeenth is refused, even when it is already listed.
        for (const char* aka : {"2:5020/7", "2:5020/101"}) {
            TypeAka(d, aka);
            ClickPage(d, "142", "1018");
            EXPECT_EQ(Akas(d).count(), 16);
        }
        Click(d, "1");
    });
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "You can have only 16 aka in this version. \nIf you want more just write to the "
              "author and tell:  why? :)");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Korvina");
    EXPECT_EQ(boxes.Boxes()[0].type, platform::MB_OK);
    EXPECT_EQ(host_.Akas().size(), 16u);
    EXPECT_EQ(SavedAkas().back(), "2:5020/99.1");
}

TEST_F(PreferencesTest, DelRemovesTheTypedAkaAndKeepsOrClearsTheText) {
    LoadUser("[korvina]\naka1=2:5020/1@fidonet\naka2=2:5020/2\n");
    RunSheet([](QDialog& d) {
        TypeAka(d, "9:9/9");
        ClickPage(d, "142", "1019");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/1@fidonet", "2:5020/2"));
        EXPECT_EQ(AkaEdit(d), "9:9/9");

        TypeAka(d, "2:5020/1@FidoNet");
        ClickPage(d, "142", "1019");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/2"));
        EXPECT_EQ(AkaEdit(d), "2:5020/1@FidoNet") << "so that Add can put it back";

        TypeAka(d, "2:5020/2");
        ClickPage(d, "142", "1019");
        EXPECT_THAT(AkaItems(d), IsEmpty());
        EXPECT_EQ(AkaEdit(d), "");
        Click(d, "1");
    });
    EXPECT_THAT(host_.Akas(), IsEmpty());
    EXPECT_EQ(SavedAkas(), WithNone({}));
}

TEST_F(PreferencesTest, AkaTypedAsNoneIsSavedAndThenGoneAtTheNextLoad) {
    LoadUser("[korvina]\naka1=2:5020/1\n");
    RunSheet([](QDialog& d) {
        TypeAka(d, "none");
        ClickPage(d, "142", "1018");
        Click(d, "1");
    });
    EXPECT_EQ(SavedAkas(), WithNone({"2:5020/1", "none"}));
    host_.Unload();
    host_.Load("plugins");
    EXPECT_THAT(host_.Akas(), ElementsAre("2:5020/1"));
}

TEST_F(PreferencesTest, CancelAfterAddAndDelKeepsEverything) {
    LoadUser("[korvina]\nname=Ivan\naka1=2:5020/1\n");
    const auto before = Snapshot();
    RunSheet([](QDialog& d) {
        Control<QLineEdit>(Page(d, "142"), "1013")->setText("Somebody Else");
        TypeAka(d, "2:5020/1");
        ClickPage(d, "142", "1019");
        TypeAka(d, "1:1/1");
        ClickPage(d, "142", "1018");
        Click(d, "2");
    });
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(host_.UserName(), "Ivan");
    EXPECT_THAT(host_.Akas(), ElementsAre("2:5020/1"));
}

// Values in another code page than the ANSI one (a settings file brought from
// elsewhere) show with replacement characters. Untouched, they must be saved
// as they were, and an AKA picked from the list must still be found by Del.
TEST_F(PreferencesTest, TextsThatDoNotDecodeKeepTheirBytes) {
    const std::string name = "\xC8\xE2\xE0\xED Petrov";
    const std::string odd = "2:5020/1 \xE8";
    LoadUser("[korvina]\nname=" + name + "\naka1=" + odd + "\naka2=2:5020/2\n");
    RunSheet([](QDialog& d) { Click(d, "1"); });
    EXPECT_EQ(host_.UserName(), name);
    EXPECT_EQ(std::string(ReadSetting("name", "")), name);
    EXPECT_THAT(host_.Akas(), ElementsAre(odd, "2:5020/2"));

    RunSheet([&](QDialog& d) {
        ASSERT_EQ(ItemText(Akas(d), 0), odd);
        Akas(d).setCurrentIndex(0);  // picked from the drop-down list
        ClickPage(d, "142", "1019");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/2"));
        // The edit keeps the deleted text, so Add puts back the same bytes.
        ClickPage(d, "142", "1018");
        EXPECT_THAT(AkaItems(d), ElementsAre(odd, "2:5020/2"));
        Click(d, "1");
    });
    EXPECT_EQ(SavedAkas(), WithNone({odd, "2:5020/2"}));
    EXPECT_EQ(std::string(ReadSetting("name", "")), name);
}

TEST_F(PreferencesTest, UnwritableSettingsFileStillUpdatesTheHost) {
    LoadUser("[korvina]\nname=Ivan\n");
    std::filesystem::create_directories(Path("settings-dir"));
    SetSettingsPathForTesting(Path("settings-dir"));
    const auto before = Snapshot();
    RunSheet([](QDialog& d) {
        TypeAka(d, "2:5020/1");
        ClickPage(d, "142", "1018");
        Click(d, "1");
    });
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(host_.UserName(), "Ivan");
    EXPECT_THAT(host_.Akas(), ElementsAre("2:5020/1"));
}

class NodelistPageTest : public PreferencesTest {
  protected:
    // Answers each open-file dialog with the next path, noting where it
    // started and what it offered.
    void AnswerFileDialogs(std::vector<QString> answers) {
        answers_ = std::move(answers);
        startFolders_.clear();
        filters_.clear();
        platform::SetOpenFileHandler(
            [this](QWidget*, const QString&, const QString& directory, const QString& filter) {
                startFolders_.push_back(ToFileName(directory));
                filters_.push_back(filter);
                if (answers_.empty())
                    return QString();
                const QString next = answers_.front();
                answers_.erase(answers_.begin());
                return next;
            });
    }
    static QListWidget& Files(QDialog& d) { return *Control<QListWidget>(Page(d, "144"), "1029"); }
    static void ShowPage(QDialog& d) { Tabs(d).setCurrentIndex(2); }

    std::vector<QString> answers_;
    std::vector<std::string> startFolders_;
    std::vector<QString> filters_;
};

TEST_F(NodelistPageTest, AddListsLowerCasedPathsOnceAndRemembersTheFolder) {
    AnswerFileDialogs({"C:\\Lists\\NODELIST.123", "c:\\zone2\\PointList.txt",
                       "C:\\LISTS\\nodelist.123", "", "c:\\lists\\z.txt"});
    RunSheet([](QDialog& d) {
        ShowPage(d);
        for (int i = 0; i < 5; ++i)
            ClickPage(d, "144", "1030");
        EXPECT_THAT(Items(Files(d)), ElementsAre("c:\\lists\\nodelist.123", "c:\\lists\\z.txt",
                                                 "c:\\zone2\\pointlist.txt"));
        Click(d, "2");
    });
    // A duplicate and a cancelled dialog leave the folder where it was.
    EXPECT_THAT(startFolders_,
                ElementsAre(platform::HostPath("d:\\fido\\nodelist\\"),
                            platform::HostPath("c:\\lists"), platform::HostPath("c:\\zone2"),
                            platform::HostPath("c:\\zone2"), platform::HostPath("c:\\zone2")));
    EXPECT_EQ(filters_.front(), "Nodelist or pointlist files (*)");

    // A new sheet starts over.
    AnswerFileDialogs({});
    RunSheet([](QDialog& d) {
        ShowPage(d);
        EXPECT_THAT(Items(Files(d)), IsEmpty());
        ClickPage(d, "144", "1030");
        Click(d, "2");
    });
    EXPECT_THAT(startFolders_, ElementsAre(platform::HostPath("d:\\fido\\nodelist\\")));
}

TEST_F(NodelistPageTest, DeleteRemovesOnlyTheSelectedFile) {
    AnswerFileDialogs({"c:\\a.txt", "c:\\b.txt"});
    RunSheet([](QDialog& d) {
        ShowPage(d);
        ClickPage(d, "144", "1030");
        ClickPage(d, "144", "1030");
        Files(d).clearSelection();
        ClickPage(d, "144", "1031");
        EXPECT_THAT(Items(Files(d)), ElementsAre("c:\\a.txt", "c:\\b.txt"));
        SelectItem(Files(d), "c:\\b.txt");
        ClickPage(d, "144", "1031");
        EXPECT_THAT(Items(Files(d)), ElementsAre("c:\\a.txt"));
        Click(d, "2");
    });
}

TEST_F(NodelistPageTest, CompileWritesTheListingInListOrderAndReportsMissingFiles) {
    WriteFile("drive-C/lists/z.txt",
              ";A comment\r\nZone,2,Zone_Two,Europe,Zone_Coord,7-095-1,9600,CM\r\n"
              "Host,5020,Moscow_Net,Moscow,Host_Op,7-095-2,9600\r\n"
              ",12,Night_Owl,Some_City,Sysop_Name,7-095-555-0000,300,XA\r\n");
    WriteFile("drive-C/lists/a.txt",
              "Boss,2:5020/1234\r\nPoint,7,Point_Station,Moscow,Point_Op,-Unpublished-,300\r\n");
    AnswerFileDialogs({"c:\\lists\\z.txt", "c:\\lists\\missing.txt", "C:\\Lists\\A.TXT"});
    MessageBoxLog boxes;
    RunSheet([](QDialog& d) {
        ShowPage(d);
        for (int i = 0; i < 3; ++i)
            ClickPage(d, "144", "1030");
        ClickPage(d, "144", "1033");
        Click(d, "1");
    });
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Unable to open c:\\lists\\missing.txt");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(ReadFile("drive-F/nodelist.ndl"),
              "2:5020/1234.7   bbs(Point Station) place(Moscow) name(Point Op) "
              "phone(-Unpublished-) other(300)\r\n"
              "2:2/0.0   bbs(Zone Two) place(Europe) name(Zone Coord) phone(7-095-1) "
              "other(9600,CM)\r\n"
              "2:5020/0.0   bbs(Moscow Net) place(Moscow) name(Host Op) phone(7-095-2) "
              "other(9600)\r\n"
              "2:5020/12.0   bbs(Night Owl) place(Some City) name(Sysop Name) "
              "phone(7-095-555-0000) other(300,XA)\r\n");
}

TEST_F(NodelistPageTest, CompileWithAnEmptyListWritesAnEmptyListing) {
    RunSheet([](QDialog& d) {
        ShowPage(d);
        ClickPage(d, "144", "1033");
        Click(d, "2");
    });
    ASSERT_TRUE(Exists("drive-F/nodelist.ndl"));
    EXPECT_EQ(ReadFile("drive-F/nodelist.ndl"), "");
}

TEST_F(NodelistPageTest, OkAndCancelRestoreTheCurrentDirectory) {
    std::filesystem::create_directories(Path("elsewhere"));
    const auto start = std::filesystem::current_path();
    for (const char* button : {"1", "2"}) {
        // A file dialog may leave the process in the folder it browsed.
        platform::SetOpenFileHandler(
            [this](QWidget*, const QString&, const QString&, const QString&) {
                std::filesystem::current_path(Path("elsewhere"));
                return QString::fromStdString(Path("elsewhere/list.txt"));
            });
        RunSheet([this, button](QDialog& d) {
            ShowPage(d);
            ClickPage(d, "144", "1030");
            ASSERT_EQ(std::filesystem::current_path(),
                      std::filesystem::canonical(Path("elsewhere")));
            Click(d, button);
        });
        EXPECT_EQ(std::filesystem::current_path(), start) << "after button " << button;
    }
}

}  // namespace
}  // namespace korvina::prefs::testing
