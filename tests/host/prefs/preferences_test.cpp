#include "host/prefs/preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/nodelist/nodelist_compiler.h"
#include "host/prefs/ftn_address.h"
#include "host/prefs/hotkey_ctrl.h"
#include "host/prefs/keymap.h"
#include "host/prefs/property_sheet.h"
#include "host/prefs/sorted_list.h"
#include "host/prefs/texts.h"
#include "platform/dospath.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "prefs_fixture.h"

namespace korvina::prefs::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Host and compiler are both handed to the command and live as long as the test, so state kept
// between two sheets of one test can be seen.
class PreferencesTest : public ScratchTree {
  protected:
    void SetUp() override {
        ScratchTree::SetUp();
        // An empty list keeps plug-ins out of these tests; the import test writes its own list
        // over it.
        WriteFile("plugins.cfg", "");
    }
    void TearDown() override {
        host_.Unload();
        ScratchTree::TearDown();
    }

    // Loads the user data as the host does at start-up.
    void LoadUser(const std::string& settings) {
        // The whole file is replaced, so any value a test leaves out is back at its default.
        // Unloading first lets one test call this several times.
        WriteFile("korvina.cfg", settings);
        host_.Unload();
        host_.Load("plugins");
    }

    void RunSheet(std::function<void(QDialog&)> user) {
        ModalScript script(std::move(user));
        RunPreferencesCommand(nullptr, host_, compiler_);
        // Catches a sheet that never opened, in which case no expectation in the script would have
        // run.
        EXPECT_EQ(script.Runs(), 1);
    }

    static QTabWidget& Tabs(QDialog& d) { return *d.findChild<QTabWidget*>(); }
    // Pages are found by object name, not by tab position, and their controls are then looked up
    // inside the page.
    static QWidget& Page(QDialog& d, const char* name) { return *Control<QWidget>(d, name); }
    static QComboBox& Akas(QDialog& d) {
        return *Control<QComboBox>(Page(d, "personalInfo"), "akas");
    }
    // Goes through ItemText instead of the shown text, because a row keeps its original bytes even
    // where they cannot be displayed.
    static std::vector<std::string> AkaItems(QDialog& d) {
        std::vector<std::string> items;
        for (int row = 0; row < Akas(d).count(); ++row)
            items.push_back(ItemText(Akas(d), row));
        return items;
    }
    // Changes only the edit field and picks no row, which is what typing does; picking from the
    // list goes through setCurrentIndex.
    static void TypeAka(QDialog& d, const char* text) { Akas(d).setEditText(text); }
    static std::string AkaEdit(QDialog& d) { return ToAnsi(Akas(d).currentText()); }
    static void ClickPage(QDialog& d, const char* page, const char* id) {
        Click(Page(d, page), id);
    }

    // Reads all sixteen slots. The "<absent>" default tells a slot that was never written from one
    // that was written as "none".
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

// Pads the expected values to the sixteen slots that a save writes: three addresses are followed
// by thirteen times "none".
std::vector<std::string> WithNone(std::vector<std::string> values) {
    values.resize(16, "none");
    return values;
}

TEST_F(PreferencesTest, SheetHasThreePagesAndOpensOnPersonalInfoEveryTime) {
    // The first run leaves the sheet on the last page, so the second shows that the position is
    // not remembered.
    for (int run = 0; run < 2; ++run) {
        RunSheet([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Preferences");
            QTabWidget& tabs = Tabs(d);
            // Fatal, because the checks below index the pages by number.
            ASSERT_EQ(tabs.count(), 3);
            EXPECT_EQ(tabs.tabText(0), "Personal Info");
            EXPECT_EQ(tabs.tabText(1), "Keyboard mapping");
            // The trailing blank is part of the expected title.
            EXPECT_EQ(tabs.tabText(2), "Nodelist ");
            EXPECT_EQ(tabs.currentIndex(), 0);
            EXPECT_EQ(tabs.currentWidget()->objectName(), "personalInfo");
            tabs.setCurrentIndex(2);
            PressOk(d);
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
    for (const bool ok : {true, false}) {
        RunSheet([ok](QDialog& d) {
            // Moves the focus into the sheet first, so that its return to the editor is a real
            // change.
            Control<QLineEdit>(Page(d, "personalInfo"), "name")->setFocus();
            ok ? PressOk(d) : PressCancel(d);
        });
        EXPECT_EQ(QApplication::focusWidget(), edit) << (ok ? "after OK" : "after Cancel");
    }
}

TEST_F(PreferencesTest, KeyboardMappingShowsTheKeysInForceAndOkKeepsTheNewOnes) {
    // The map in force is process-wide and may hold what an earlier test left, so it starts from
    // the built-in keys.
    ActiveKeyMap() = KeyMap();
    MessageBoxLog boxes;
    RunSheet([](QDialog& d) {
        Tabs(d).setCurrentIndex(1);
        QWidget& page = Page(d, "keyboardMapping");
        // Left and Right are what matter below: Right belongs to "Move next" and is the key that
        // gets refused.
        const std::pair<const char*, QString> shown[] = {
            {"keyMovePrev", "Left"},     {"keyMoveNext", "Right"},   {"keyMoveFirst", "Ctrl+Home"},
            {"keyMoveLast", "Ctrl+End"}, {"keyEnterEcho", "Return"}, {"keyLeaveEcho", "Esc"},
        };
        for (const auto& [field, text] : shown)
            EXPECT_EQ(Control<CHotKeyCtrl>(page, field)->text(), text) << field;

        auto* first = Control<CHotKeyCtrl>(page, "keyMoveFirst");
        QTest::keyClick(first, Qt::Key_Control);  // a modifier alone is no hot key
        EXPECT_EQ(first->text(), "Ctrl+Home");
        QTest::keyClick(first, Qt::Key_F2);
        // F2 is free, so it is taken at once; the refused key tried next must leave it in place
        // instead of clearing the field.
        EXPECT_EQ(first->HotKey(), QKeyCombination(Qt::Key_F2));
        EXPECT_EQ(first->text(), "F2");
        // A key that another action has is refused, with a word why.
        QTest::keyClick(first, Qt::Key_Right);
        EXPECT_EQ(first->text(), "F2");
        auto* prev = Control<CHotKeyCtrl>(page, "keyMovePrev");
        // The field first gets a key of its own, so that Backspace has something to clear.
        QTest::keyClick(prev, Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(prev, Qt::Key_Backspace);  // no key at all
        EXPECT_EQ(prev->text(), "None");
        PressOk(d);
    });
    // Just the conflict with Right is reported; the lone modifier and the cleared key pass without
    // a message.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(
        boxes.Boxes()[0].text,
        "Right is already the key of \"Move next\".\n\nGive \"Move next\" another key first.");
    // In force at once, and kept.
    EXPECT_EQ(ActiveKeyMap().Key(KeyAction::MoveFirst), QKeyCombination(Qt::Key_F2));
    // An action without a key has three forms: no value in the map, "None" on the page and "none"
    // in the file.
    EXPECT_EQ(ActiveKeyMap().Key(KeyAction::MovePrev), std::nullopt);
    EXPECT_EQ(std::string(ReadSetting("keyMoveFirst", "")), "F2");
    EXPECT_EQ(std::string(ReadSetting("keyMovePrev", "")), "none");
    // The default given is empty, so this text comes from the file: OK also writes the keys that
    // were not changed.
    EXPECT_EQ(std::string(ReadSetting("keyMoveLast", "")), "Ctrl+End");

    // The next sheet shows them; Cancel keeps them as they are.
    RunSheet([](QDialog& d) {
        Tabs(d).setCurrentIndex(1);
        QWidget& page = Page(d, "keyboardMapping");
        EXPECT_EQ(Control<CHotKeyCtrl>(page, "keyMoveFirst")->text(), "F2");
        // The button resets only the fields on the page. The map in force still has F2 after
        // Cancel, as checked below.
        Click(page, "defaults");
        EXPECT_EQ(Control<CHotKeyCtrl>(page, "keyMoveFirst")->text(), "Ctrl+Home");
        PressCancel(d);
    });
    EXPECT_EQ(ActiveKeyMap().Key(KeyAction::MoveFirst), QKeyCombination(Qt::Key_F2));

    // A later start reads them back.
    KeyMap loaded;
    // A new map starts from the built-in keys, so being equal means that both the changed key and
    // the cleared one were read back.
    loaded.Load();
    EXPECT_EQ(loaded, ActiveKeyMap());
    // Puts the built-in keys back for the tests that follow in this process.
    ActiveKeyMap() = KeyMap();
}

// Translate turns a pressed key into the built-in key of the action it is mapped to, so code that
// knows only built-in keys can still act on it. A built-in key whose action has moved away gives
// nothing, and a key that no action uses passes through unchanged.
TEST(KeyMapTest, TranslatesMappedKeysAndDropsMovedOnes) {
    KeyMap map;
    map.SetKey(KeyAction::MoveNext, QKeyCombination(Qt::Key_Left));
    map.SetKey(KeyAction::MovePrev, QKeyCombination(Qt::Key_Right));
    map.SetKey(KeyAction::MoveFirst, QKeyCombination(Qt::Key_F2));
    map.SetKey(KeyAction::EnterEcho, QKeyCombination(Qt::Key_F3));
    using K = QKeyCombination;
    // With the map above, Left belongs to MoveNext, whose built-in key is Right, so Left becomes
    // Right. Ctrl+Home belonged to MoveFirst, which is now on F2, so it gives nothing, while plain
    // Home was never mapped and stays Home. The keypad flag is dropped before the comparison, and
    // the keypad's Enter counts as Return.
    const struct {
        K pressed;
        std::optional<K> meant;
    } cases[] = {
        {K(Qt::Key_Left), K(Qt::Key_Right)},  // swapped
        {K(Qt::Key_Right), K(Qt::Key_Left)},
        {K(Qt::Key_F2), K(Qt::ControlModifier, Qt::Key_Home)},
        {K(Qt::ControlModifier, Qt::Key_Home), std::nullopt},  // moved to F2
        {K(Qt::Key_Home), K(Qt::Key_Home)},                    // not an action's key
        {K(Qt::ControlModifier, Qt::Key_End), K(Qt::ControlModifier, Qt::Key_End)},
        {K(Qt::KeypadModifier, Qt::Key_Escape), K(Qt::Key_Escape)},
        {K(Qt::Key_A), K(Qt::Key_A)},
        {K(Qt::Key_F3), K(Qt::Key_Return)},
        {K(Qt::Key_Return), std::nullopt},
        {K(Qt::KeypadModifier, Qt::Key_Enter), std::nullopt},  // the keypad's Return too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map.Translate(c.pressed), c.meant) << KeyText(c.pressed).toStdString();
    }
}

TEST_F(PreferencesTest, PersonalInfoShowsTheHostsDataAndOkSavesItSorted) {
    // The slots have a "none" and a gap in them and are out of order. The page must skip the empty
    // ones and sort the rest.
    LoadUser("[korvina]\nname=Ivan Petrov\naka1=none\naka2=2:5020/2\naka5=2:5020/1\n");
    RunSheet([](QDialog& d) {
        EXPECT_EQ(ToAnsi(Control<QLineEdit>(Page(d, "personalInfo"), "name")->text()),
                  "Ivan Petrov");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/1", "2:5020/2"));
        // The edit field starts empty although the list has entries, so Del has no address to work
        // on until one is typed or picked.
        EXPECT_EQ(AkaEdit(d), "");
        Control<QLineEdit>(Page(d, "personalInfo"), "name")->setText("Ivan Sidorov");
        TypeAka(d, "2:5020/10");
        ClickPage(d, "personalInfo", "addAka");
        EXPECT_EQ(AkaEdit(d), "2:5020/10") << "the typed text stays";
        // The order is that of text and not of numbers: 2:5020/10 comes before 2:5020/2 because 1
        // is less than 2 at the first difference.
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/1", "2:5020/10", "2:5020/2"));
        PressOk(d);
    });
    EXPECT_EQ(host_.UserName(), "Ivan Sidorov");
    EXPECT_THAT(host_.Akas(), ElementsAre("2:5020/1", "2:5020/10", "2:5020/2"));
    EXPECT_EQ(std::string(ReadSetting("name", "")), "Ivan Sidorov");
    // The save packs the addresses into the first slots. The old fifth slot becomes "none", or its
    // address would come back at the next load as a duplicate.
    EXPECT_EQ(SavedAkas(), WithNone({"2:5020/1", "2:5020/10", "2:5020/2"}));
}

// The import asks the running crashmail and husky sources' files, adds what
// is missing to the page, and keeps nothing before OK.
TEST_F(PreferencesTest, PersonalInfoImportsFromTheLoadedTosserConfigurations) {
    namespace fs = std::filesystem;
    fs::create_directories(Path("plugins"));
    fs::copy_file(CRASHMAILCFG_DLL, Path("plugins/crashmailcfg.dll"));
    fs::copy_file(FIDOCONFIG_DLL, Path("plugins/fidoconfig.dll"));
    // The two files overlap on purpose. Both have 2:5020/1234.5, the second with a domain, and it
    // must give one row; 2:5020/2 is also in the user's own settings. The names differ, which
    // shows that the source listed first supplies it.
    WriteFile("crashmail.prefs", "SYSOP \"Pavel Kelmo\"\nAKA 2:5020/1234.5\nAKA 2:5020/2\n");
    WriteFile("fido/config",
              "Sysop Somebody Else\nAddress 2:5020/1234.5@fidonet\nAddress 2:5030/7.1\n");
    const std::string user = "[korvina]\nname=Ivan Petrov\naka1=2:5020/2\n";
    const std::string sources = "[crashmailcfg]\nfile=" + Path("crashmail.prefs") +
                                "\n[fidoconfig]\nfile=" + Path("fido/config") + "\n";
    MessageBoxLog boxes;

    // No source of this load reads one: the user is told where to add it.
    LoadUser(user);
    // The plug-in list is still the empty one from the set-up, so no source is loaded even though
    // both libraries lie in the folder.
    RunSheet([&](QDialog& d) {
        ClickPage(d, "personalInfo", "import");
        EXPECT_EQ(ToAnsi(Control<QLineEdit>(Page(d, "personalInfo"), "name")->text()),
                  "Ivan Petrov");
        PressCancel(d);
    });
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, kTextNoTosserSource);

    // Both load: the first name, every address once, Cancel keeps nothing.
    WriteFile("plugins.cfg", "crashmailcfg.dll\nfidoconfig.dll\n");
    LoadUser(user + sources);
    // The file is compared as text, so even a rewrite with another layout would be noticed after
    // Cancel.
    const std::string before = ReadFile("korvina.cfg");
    RunSheet([&](QDialog& d) {
        ClickPage(d, "personalInfo", "import");
        EXPECT_EQ(ToAnsi(Control<QLineEdit>(Page(d, "personalInfo"), "name")->text()),
                  "Pavel Kelmo");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/1234.5", "2:5020/2", "2:5030/7.1"));
        PressCancel(d);
    });
    EXPECT_EQ(ReadFile("korvina.cfg"), before);
    EXPECT_EQ(host_.UserName(), "Ivan Petrov");
    RunSheet([&](QDialog& d) {
        ClickPage(d, "personalInfo", "import");
        PressOk(d);
    });
    EXPECT_EQ(host_.UserName(), "Pavel Kelmo");
    EXPECT_EQ(SavedAkas(), WithNone({"2:5020/1234.5", "2:5020/2", "2:5030/7.1"}));
    // Still the one box from the first part: an import that works shows no message.
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    // A source whose file is not there says so and changes nothing.
    WriteFile("plugins.cfg", "crashmailcfg.dll\n");
    // The source itself loads; only its file is absent. This tells an unreadable file apart from
    // having no source at all, which has another message.
    LoadUser(user + "[crashmailcfg]\nfile=" + Path("none.prefs") + "\n");
    RunSheet([&](QDialog& d) {
        ClickPage(d, "personalInfo", "import");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/2"));
        PressCancel(d);
    });
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text,
              std::string(kTextTosserUnreadable) + "\n" + Path("none.prefs"));
}

TEST_F(PreferencesTest, AddIgnoresDuplicatesAndStopsAtSixteen) {
    std::string settings = "[korvina]\n";
    // Makes the addresses 2:5020/101 to 2:5020/114, two short of the limit.
    for (int i = 1; i <= 14; ++i) {
        settings += "aka" + std::to_string(i) + "=2:5020/" + std::to_string(100 + i) + "\n";
    }
    LoadUser(settings);
    MessageBoxLog boxes;
    RunSheet([&](QDialog& d) {
        // 2:5020/101 is listed without a domain, so this counts as a new address and makes
        // fifteen. The second spelling differs from it only in case and is ignored without a
        // message.
        TypeAka(d, "2:5020/101@FidoNet");
        ClickPage(d, "personalInfo", "addAka");
        TypeAka(d, "2:5020/101@fidonet");
        ClickPage(d, "personalInfo", "addAka");
        EXPECT_EQ(Akas(d).count(), 15) << "listed already, in another case";
        TypeAka(d, "2:5020/99.1");
        ClickPage(d, "personalInfo", "addAka");
        // Fatal, because the refusals below have a meaning only when the list is exactly full.
        ASSERT_EQ(Akas(d).count(), 16);
        EXPECT_THAT(boxes.Boxes(), IsEmpty());
        // The seventeenth is refused, even when it is already listed.
        for (const char* aka : {"2:5020/7", "2:5020/101"}) {
            TypeAka(d, aka);
            ClickPage(d, "personalInfo", "addAka");
            EXPECT_EQ(Akas(d).count(), 16);
        }
        PressOk(d);
    });
    // One box for each refused address. The second was for one already listed, so the limit is
    // tested before the search for duplicates.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "You can have only 16 aka in this version. \nIf you want more just write to the "
              "author and tell:  why? :)");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Korvina");
    EXPECT_EQ(boxes.Boxes()[0].type, platform::MB_OK);
    EXPECT_EQ(host_.Akas().size(), 16u);
    // Added last and also sorted last: 9 is greater than the 1 that begins 101 to 114.
    EXPECT_EQ(SavedAkas().back(), "2:5020/99.1");
}

TEST_F(PreferencesTest, DelRemovesTheTypedAkaAndKeepsOrClearsTheText) {
    LoadUser("[korvina]\naka1=2:5020/1@fidonet\naka2=2:5020/2\n");
    RunSheet([](QDialog& d) {
        // Nothing matches, so neither the list nor the text changes and the user can correct what
        // was typed.
        TypeAka(d, "9:9/9");
        ClickPage(d, "personalInfo", "delAka");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/1@fidonet", "2:5020/2"));
        EXPECT_EQ(AkaEdit(d), "9:9/9");

        // Found although the domain is typed in another case, the same comparison that Add uses
        // for duplicates.
        TypeAka(d, "2:5020/1@FidoNet");
        ClickPage(d, "personalInfo", "delAka");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/2"));
        EXPECT_EQ(AkaEdit(d), "") << "a deleted AKA leaves the box empty";

        TypeAka(d, "2:5020/2");
        ClickPage(d, "personalInfo", "delAka");
        EXPECT_THAT(AkaItems(d), IsEmpty());
        EXPECT_EQ(AkaEdit(d), "");
        PressOk(d);
    });
    EXPECT_THAT(host_.Akas(), IsEmpty());
    // All sixteen slots are overwritten with "none", so no deleted address survives in the file.
    EXPECT_EQ(SavedAkas(), WithNone({}));
}

TEST_F(PreferencesTest, AddTakesOnlyFtnAddresses) {
    LoadUser("[korvina]\naka1=2:5020/1\n");
    MessageBoxLog boxes;
    // The taken ones show the limits: each number may go up to 65535, net and node may be zero but
    // the zone may not, blanks around the address are dropped, and point and domain are optional.
    // The refused ones lack a node, exceed the range, have a sign or a blank inside, or end after
    // a dot, slash or at sign with nothing following.
    const struct {
        const char* typed;
        bool taken;
    } cases[] = {
        {"2:5020/1234", true},
        {"2:5020/1234.5", true},
        {" 1:1/0 ", true},
        {"3:50/0@fidonet", true},
        {"65535:65535/65535.65535", true},
        {"not an address", false},
        {"none", false},
        {"", false},
        {"2:5020", false},
        {"2:5020/", false},
        {"0:1/1", false},
        {"2:5020/65536", false},
        {"2:5020/1.", false},
        {"2:5020/1@", false},
        {"2:5020/1 x", false},
        {"2 :5020/1", false},
        {"-2:5020/1", false},
    };
    RunSheet([&](QDialog& d) {
        for (const auto& c : cases) {
            // Counted anew for each case, so that a refusal gives exactly one box and an accepted
            // address none.
            const size_t before = boxes.Boxes().size();
            const int count = Akas(d).count();
            TypeAka(d, c.typed);
            ClickPage(d, "personalInfo", "addAka");
            EXPECT_EQ(Akas(d).count(), count + (c.taken ? 1 : 0)) << '"' << c.typed << '"';
            EXPECT_EQ(boxes.Boxes().size(), before + (c.taken ? 0 : 1)) << '"' << c.typed << '"';
        }
        PressOk(d);
    });
    // The first box belongs to the first refused case, after five accepted ones that showed none.
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text,
              "\"not an address\" is not an FTN address.\n\n" + std::string(kTextAkaFormat));
    // Carries a warning icon, unlike the message about the limit of sixteen.
    EXPECT_EQ(boxes.Boxes()[0].type, platform::MB_OK | platform::MB_ICONWARNING);
    // One loaded and five added, in text order. 1:1/0 is kept without the blanks it was typed
    // with.
    EXPECT_THAT(host_.Akas(), ElementsAre("1:1/0", "2:5020/1", "2:5020/1234", "2:5020/1234.5",
                                          "3:50/0@fidonet", "65535:65535/65535.65535"));
}

TEST_F(PreferencesTest, CancelAfterAddAndDelKeepsEverything) {
    LoadUser("[korvina]\nname=Ivan\naka1=2:5020/1\n");
    // The snapshot covers the files; the host's own values are checked separately at the end,
    // because a page could change them without saving.
    const auto before = Snapshot();
    RunSheet([](QDialog& d) {
        Control<QLineEdit>(Page(d, "personalInfo"), "name")->setText("Somebody Else");
        // Both an existing address is deleted and a new one added, so a count alone would not
        // reveal a change that leaked through.
        TypeAka(d, "2:5020/1");
        ClickPage(d, "personalInfo", "delAka");
        TypeAka(d, "1:1/1");
        ClickPage(d, "personalInfo", "addAka");
        PressCancel(d);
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
    // Add would refuse this text, since something follows the node after a blank. Loading does not
    // check the format, so such a value can be in the list and must survive there.
    const std::string odd = "2:5020/1 \xE8";
    LoadUser("[korvina]\nname=" + name + "\naka1=" + odd + "\naka2=2:5020/2\n");
    // Even an untouched OK writes every value again, so taking them from the displayed text would
    // store the replacement characters.
    RunSheet([](QDialog& d) { PressOk(d); });
    EXPECT_EQ(host_.UserName(), name);
    EXPECT_EQ(std::string(ReadSetting("name", "")), name);
    EXPECT_THAT(host_.Akas(), ElementsAre(odd, "2:5020/2"));

    RunSheet([&](QDialog& d) {
        ASSERT_EQ(ItemText(Akas(d), 0), odd);
        // Picking a row puts its displayed text into the edit field, and that text no longer
        // equals the stored bytes. Del can find the address only through the row that was picked.
        Akas(d).setCurrentIndex(0);  // picked from the drop-down list
        ClickPage(d, "personalInfo", "delAka");
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/2"));
        PressOk(d);
    });
    EXPECT_EQ(SavedAkas(), WithNone({"2:5020/2"}));
    // The name has now passed through two saves unchanged.
    EXPECT_EQ(std::string(ReadSetting("name", "")), name);
}

// Kept at file scope so that a plain function can serve as the hook and still count.
int g_replacements = 0;

// The hook is called with a step number; counting step 0 alone counts each replacement once,
// however many steps it goes through.
void CountReplacements(int step) {
    if (step == 0)
        ++g_replacements;
}

// One OK is one replacement of the settings file, whatever pages were open:
// a kill can never leave the new name beside the old AKAs or keys.
TEST_F(PreferencesTest, OkReplacesTheSettingsFileOnce) {
    LoadUser("[korvina]\nname=Ivan\naka1=2:5020/1\n");
    ActiveKeyMap() = KeyMap();
    g_replacements = 0;
    // Set only after the settings were written and loaded, so that the preparation is not counted.
    platform::SetReplacementStepHookForTesting(CountReplacements);
    RunSheet([](QDialog& d) {
        // Changes are made on two pages, because a page that saved for itself would bring the
        // count to two.
        Control<QLineEdit>(Page(d, "personalInfo"), "name")->setText("Pyotr");
        Tabs(d).setCurrentIndex(1);
        QTest::keyClick(Control<CHotKeyCtrl>(Page(d, "keyboardMapping"), "keyMoveFirst"),
                        Qt::Key_F2);
        PressOk(d);
    });
    // Removed before the checks, so that replacements in later tests do not reach the counter.
    platform::SetReplacementStepHookForTesting(nullptr);
    EXPECT_EQ(g_replacements, 1);
    EXPECT_EQ(std::string(ReadSetting("name", "")), "Pyotr");
    // The address was not touched, yet it must still be in the file that replaced the old one.
    EXPECT_EQ(std::string(ReadSetting("aka1", "")), "2:5020/1");
    EXPECT_EQ(std::string(ReadSetting("keyMoveFirst", "")), "F2");
}

// A settings file that cannot be replaced: the user is told which file and
// why, and the sheet stays open with what was typed; the host has the new
// values for this run.
TEST_F(PreferencesTest, UnwritableSettingsFileStillUpdatesTheHost) {
    LoadUser("[korvina]\nname=Ivan\n");
    std::filesystem::create_directories(Path("settings-dir"));
    // The path is changed after the host has loaded from the real file, so reading worked and only
    // the save fails.
    SetSettingsPathForTesting(Path("settings-dir"));
    const auto before = Snapshot();
    MessageBoxLog boxes;
    RunSheet([](QDialog& d) {
        TypeAka(d, "2:5020/1");
        ClickPage(d, "personalInfo", "addAka");
        PressOk(d);
        EXPECT_TRUE(d.isVisible() || d.result() != QDialog::Accepted) << "the sheet closed";
        EXPECT_THAT(AkaItems(d), ElementsAre("2:5020/1"));
    });
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "The settings could not be saved to " + Path("settings-dir") + ": Is a directory.");
    EXPECT_EQ(host_.UserName(), "Ivan");
    // The name would read the same with or without an update; the added address is what shows that
    // the host took the new values before the save failed.
    EXPECT_THAT(host_.Akas(), ElementsAre("2:5020/1"));
}

class NodelistPageTest : public PreferencesTest {
  protected:
    // Answers each open-file dialog with the next path, noting where it
    // started and what it offered.
    void AnswerFileDialogs(std::vector<QString> answers) {
        // The records are emptied along with the new answers, so a second call in one test begins
        // from nothing.
        answers_ = std::move(answers);
        startFolders_.clear();
        filters_.clear();
        platform::SetOpenFileHandler(
            [this](QWidget*, const QString&, const QString& directory, const QString& filter) {
                startFolders_.push_back(ToFileName(directory));
                filters_.push_back(filter);
                // An empty string is what a cancelled dialog returns, so running out of answers
                // acts like a user who cancels.
                if (answers_.empty())
                    return QString();
                const QString next = answers_.front();
                answers_.erase(answers_.begin());
                return next;
            });
    }
    static QListWidget& Files(QDialog& d) {
        return *Control<QListWidget>(Page(d, "nodelist"), "files");
    }
    static void ShowPage(QDialog& d) { Tabs(d).setCurrentIndex(2); }

    std::vector<QString> answers_;
    std::vector<std::string> startFolders_;
    std::vector<QString> filters_;
};

TEST_F(NodelistPageTest, AddListsLowerCasedPathsOnceAndRemembersTheFolder) {
    // Five dialogs: two new files, the first again in another case, a cancel, and one more new
    // file. They leave three rows, lower-cased and sorted by full path.
    AnswerFileDialogs({"C:\\Lists\\NODELIST.123", "c:\\zone2\\PointList.txt",
                       "C:\\LISTS\\nodelist.123", "", "c:\\lists\\z.txt"});
    // The starting folder follows the last file that was really added: the default, then c:\lists
    // after the first, then c:\zone2 after the second. The third and fourth dialogs change
    // nothing, so the fifth also starts in c:\zone2.
    RunSheet([](QDialog& d) {
        ShowPage(d);
        for (int i = 0; i < 5; ++i)
            ClickPage(d, "nodelist", "addFile");
        EXPECT_THAT(Items(Files(d)), ElementsAre("c:\\lists\\nodelist.123", "c:\\lists\\z.txt",
                                                 "c:\\zone2\\pointlist.txt"));
        PressCancel(d);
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
        ClickPage(d, "nodelist", "addFile");
        PressCancel(d);
    });
    EXPECT_THAT(startFolders_, ElementsAre(platform::HostPath("d:\\fido\\nodelist\\")));
}

TEST_F(NodelistPageTest, DeleteRemovesOnlyTheSelectedFile) {
    AnswerFileDialogs({"c:\\a.txt", "c:\\b.txt"});
    RunSheet([](QDialog& d) {
        ShowPage(d);
        ClickPage(d, "nodelist", "addFile");
        ClickPage(d, "nodelist", "addFile");
        // Ensures that no row is selected, whatever adding has done, so that Delete has nothing to
        // remove.
        Files(d).clearSelection();
        ClickPage(d, "nodelist", "deleteFile");
        EXPECT_THAT(Items(Files(d)), ElementsAre("c:\\a.txt", "c:\\b.txt"));
        SelectItem(Files(d), "c:\\b.txt");
        ClickPage(d, "nodelist", "deleteFile");
        EXPECT_THAT(Items(Files(d)), ElementsAre("c:\\a.txt"));
        PressCancel(d);
    });
}

TEST_F(NodelistPageTest, CompileWritesTheListingInListOrderAndReportsMissingFiles) {
    // Drive C is the folder drive-C of the tree. This file has a comment line, which gives no
    // entry, and then a zone, a host and a node, which give one each.
    WriteFile("drive-C/lists/z.txt",
              ";A comment\r\nZone,2,Zone_Two,Europe,Zone_Coord,7-095-1,9600,CM\r\n"
              "Host,5020,Moscow_Net,Moscow,Host_Op,7-095-2,9600\r\n"
              ",12,Night_Owl,Some_City,Sysop_Name,7-095-555-0000,300,XA\r\n");
    // The Boss line gives no entry either; it only sets the address 2:5020/1234 that the point
    // below it belongs to.
    WriteFile("drive-C/lists/a.txt",
              "Boss,2:5020/1234\r\nPoint,7,Point_Station,Moscow,Point_Op,-Unpublished-,300\r\n");
    // The files are added as z, missing, a but listed as a, missing, z. The missing one thus
    // stands in the middle, and the compiler has to go on after it.
    AnswerFileDialogs({"c:\\lists\\z.txt", "c:\\lists\\missing.txt", "C:\\Lists\\A.TXT"});
    MessageBoxLog boxes;
    RunSheet([](QDialog& d) {
        ShowPage(d);
        for (int i = 0; i < 3; ++i)
            ClickPage(d, "nodelist", "addFile");
        // Each row names its file first, then the folder.
        EXPECT_EQ(Files(d).item(0)->text(), "a.txt    c:\\lists");
        EXPECT_EQ(Files(d).item(0)->toolTip(), "c:\\lists\\a.txt");
        ClickPage(d, "nodelist", "compile");
        // Two of three files could be read, and the four entries are one from a.txt and three from
        // z.txt.
        EXPECT_EQ(Control<QLabel>(Page(d, "nodelist"), "result")->text(),
                  "Compiled 2 files of 3: 4 entries written to f:\\nodelist.ndl.");
        PressOk(d);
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
    // No file was added, so the compiler gets an empty list and still has to report and write.
    RunSheet([](QDialog& d) {
        ShowPage(d);
        ClickPage(d, "nodelist", "compile");
        EXPECT_EQ(Control<QLabel>(Page(d, "nodelist"), "result")->text(),
                  "Compiled 0 files: 0 entries written to f:\\nodelist.ndl.");
        PressCancel(d);
    });
    // Existence is checked by itself, so that an empty listing is not taken for one that was never
    // written.
    ASSERT_TRUE(Exists("drive-F/nodelist.ndl"));
    EXPECT_EQ(ReadFile("drive-F/nodelist.ndl"), "");
}

TEST_F(NodelistPageTest, OkAndCancelRestoreTheCurrentDirectory) {
    std::filesystem::create_directories(Path("elsewhere"));
    const auto start = std::filesystem::current_path();
    for (const bool ok : {true, false}) {
        // A file dialog may leave the process in the folder it browsed.
        platform::SetOpenFileHandler(
            [this](QWidget*, const QString&, const QString&, const QString&) {
                // Moves the whole process, as a real dialog may, so relative paths used afterwards
                // would point into this folder.
                std::filesystem::current_path(Path("elsewhere"));
                return QString::fromStdString(Path("elsewhere/list.txt"));
            });
        RunSheet([this, ok](QDialog& d) {
            ShowPage(d);
            ClickPage(d, "nodelist", "addFile");
            // Confirms that the directory has really moved; otherwise the check after the sheet
            // would pass without anything being restored. The path is made canonical because
            // current_path reports it with links resolved.
            ASSERT_EQ(std::filesystem::current_path(),
                      std::filesystem::canonical(Path("elsewhere")));
            ok ? PressOk(d) : PressCancel(d);
        });
        // The second run also relies on this, since it begins in the directory the first one
        // restored.
        EXPECT_EQ(std::filesystem::current_path(), start) << (ok ? "after OK" : "after Cancel");
    }
}

}  // namespace
}  // namespace korvina::prefs::testing
