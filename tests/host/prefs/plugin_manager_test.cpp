/*
 * Drives the plug-in manager dialog from end to end: each test fills a scratch tree with plug-in
 * libraries and a list file, loads a host from it, runs the command with a scripted user, then
 * looks at what is left. Results are read in four places: the dialog's two lists, plugins.cfg, the
 * host's table and a call log. The log is shared by the plug-ins and the window steps, so one
 * sequence shows how their calls interleave. It has to be emptied after the first load, or the
 * start-up calls would mix with those of the command.
 */
#include "host/prefs/plugin_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <iostream>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/prefs/sorted_list.h"
#include "host/prefs/texts.h"
#include "platform/strings.h"
#include "prefs_fixture.h"

namespace korvina::prefs::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Four working libraries and two decoys lie in the plugins folder for every test. The host is a
// member, so each test begins with one that has loaded nothing.
class PluginManagerTest : public ScratchTree {
  protected:
    // The base runs first because everything installed here goes under its tree.
    void SetUp() override {
        ScratchTree::SetUp();
        for (const char* name : {"alpha", "beta", "delta", "gamma"})
            InstallPlugin(name);
        // Not a library, and not even a file: both must be harmless.
        WriteFile("plugins/x.dll", "this is not a shared library\n");
        std::filesystem::create_directories(Path("plugins/y.dll"));
    }

    // The host lets go of its libraries before the base deals with the tree they were loaded from.
    void TearDown() override {
        host_.Unload();
        ScratchTree::TearDown();
    }

    // Load takes the name of the setting that holds the list file's path, not the path itself;
    // plugins.cfg is what is read while that setting is left alone. TakeLog drops the calls made
    // by this load, so later expectations see only those of the command.
    void LoadWithList(const std::string& list) {
        WriteFile("plugins.cfg", list);
        host_.Load("plugins");
        TakeLog();
    }

    // Runs the command with steps that note themselves in the call log, so
    // that their order shows among the plug-ins' own calls.
    void RunCommand(std::function<void(QDialog&)> user) {
        // The script must exist before the command starts, because the command does not return
        // until its dialog has closed; the user's steps run inside that call.
        ModalScript script(std::move(user));
        PluginReloadSteps steps;
        steps.resetPluginMenu = [this] { AppendLog("step resetPluginMenu"); };
        steps.resetStatusBar = [this] { AppendLog("step resetStatusBar"); };
        steps.relayoutFrame = [this] { AppendLog("step relayoutFrame"); };
        steps.clientSize = [this] {
            AppendLog("step clientSize");
            // This size is what comes back in the log as "OnSize 300 200", which proves that
            // panels get the size asked for after the relayout.
            return QSize(300, 200);
        };
        RunPluginManagerCommand(nullptr, host_, steps);
        // Without this check a command that never opened its dialog would pass, since the
        // expectations inside the script would simply not run.
        EXPECT_EQ(script.Runs(), 1);
    }

    static QListWidget& Available(QDialog& d) { return *Control<QListWidget>(d, "available"); }
    static QListWidget& Active(QDialog& d) { return *Control<QListWidget>(d, "active"); }
    // Converted to narrow text so that it compares directly with the kText constants and with
    // library names.
    static std::string Description(QDialog& d) {
        return ToAnsi(Control<QLabel>(d, "description")->text());
    }
    static bool ConfigEnabled(QDialog& d) { return Control<QPushButton>(d, "config")->isEnabled(); }

    PluginHost host_;
};

TEST_F(PluginManagerTest, OkWithoutChangeEndsCancelledAndTouchesNothing) {
    LoadWithList("beta.dll\nalpha.dll\n");
    // Taken after the load, so any difference found later comes from the command alone.
    const auto before = Snapshot();
    RunCommand([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Plugin Manager");
        // The active list is the load order; the offered ones are sorted.
        EXPECT_THAT(Items(Active(d)), ElementsAre("beta.dll", "alpha.dll"));
        // x.dll is a file and offered; the directory y.dll is not.
        EXPECT_THAT(Items(Available(d)), ElementsAre("delta.dll", "gamma.dll", "x.dll"));
        EXPECT_EQ(Description(d), kTextSelectPlugin);
        EXPECT_FALSE(ConfigEnabled(d));
        PressOk(d);
    });
    EXPECT_EQ(Snapshot(), before);
    EXPECT_THAT(Log(), IsEmpty()) << "nothing may be unloaded, loaded or initialised";
    // The offered libraries were loaded for their descriptions and stay.
    EXPECT_TRUE(host_.InTable("gamma.dll"));
    // Being in the table does not mean being loaded: x.dll has a record although it is no library.
    EXPECT_TRUE(host_.InTable("x.dll"));
}

TEST_F(PluginManagerTest, AnActiveLibraryIsNotOfferedWhateverItsCaseOnDisk) {
    // The name differs in case in three places: Alpha.DLL on disk, ALPHA.dll in the list,
    // alpha.dll in the dialog. Comparing any two of them byte for byte would offer the library a
    // second time.
    std::filesystem::rename(Path("plugins/alpha.dll"), Path("plugins/Alpha.DLL"));
    LoadWithList("ALPHA.dll\n");
    // The rest means something only if the load found the file in spite of its case.
    ASSERT_TRUE(host_.Record(0).IsLoaded());
    RunCommand([](QDialog& d) {
        EXPECT_THAT(Items(Active(d)), ElementsAre("alpha.dll"));
        EXPECT_THAT(Items(Available(d)),
                    ElementsAre("beta.dll", "delta.dll", "gamma.dll", "x.dll"));
        PressCancel(d);
    });
    // Offered ones were loaded for the dialog; alpha was not loaded again.
    EXPECT_EQ(host_.RecordCount(), 5);
}

TEST_F(PluginManagerTest, MovingOutAndBackPutsTheLibraryLastAndReloadsInThatOrder) {
    LoadWithList("alpha.dll\nbeta.dll\n");
    RunCommand([](QDialog& d) {
        SelectItem(Active(d), "alpha.dll");
        Click(d, "remove");
        EXPECT_THAT(Items(Active(d)), ElementsAre("beta.dll"));
        SelectItem(Available(d), "alpha.dll");
        // Add appends to the active list instead of restoring the old place: alpha, beta becomes
        // beta after the removal and beta, alpha now. That difference in order alone is enough to
        // cause the rewrite and reload checked below.
        Click(d, "add");
        EXPECT_THAT(Items(Active(d)), ElementsAre("beta.dll", "alpha.dll"));
        PressOk(d);
    });
    EXPECT_EQ(ReadFile("plugins.cfg"), "beta.dll\nalpha.dll\n");
    // Done in the old load order, Init in the new one, the window's steps in
    // between and the new panels sized last.
    EXPECT_THAT(TakeLog(),
                ElementsAre("alpha Done", "beta Done", "step resetPluginMenu",
                            "step resetStatusBar", "beta Init", "alpha Init", "step relayoutFrame",
                            "step clientSize", "beta OnSize 300 200", "alpha OnSize 300 200"));
    // The libraries loaded only for the dialog are gone with the old table.
    ASSERT_EQ(host_.RecordCount(), 2);
    // The table follows the written list, so record 0 is the library that was second before.
    EXPECT_EQ(host_.RecordName(0), "beta.dll");
    EXPECT_EQ(host_.RecordName(1), "alpha.dll");
}

TEST_F(PluginManagerTest, UpAndDownChangeTheLoadOrderThatIsWritten) {
    LoadWithList("delta.dll\nbeta.dll\nalpha.dll\n");
    RunCommand([](QDialog& d) {
        auto* up = Control<QPushButton>(d, "up");
        auto* down = Control<QPushButton>(d, "down");
        // With nothing selected there is no row to move, so both buttons start disabled.
        EXPECT_FALSE(up->isEnabled());
        EXPECT_FALSE(down->isEnabled());
        SelectItem(Active(d), "delta.dll");
        EXPECT_FALSE(up->isEnabled()) << "the first one cannot go higher";
        EXPECT_TRUE(down->isEnabled());
        // Neither click is preceded by a new selection, so the second works only if the first left
        // delta selected: delta, beta, alpha becomes beta, delta, alpha and then beta, alpha,
        // delta.
        Click(d, "down");
        Click(d, "down");
        EXPECT_THAT(Items(Active(d)), ElementsAre("beta.dll", "alpha.dll", "delta.dll"));
        EXPECT_EQ(SelectedRow(Active(d)), 2) << "the moved library stays selected";
        // Row 2 is the last of three, so down is off. The signal emitted next reaches the handler
        // all the same, because emitting from code ignores the enabled state; the handler has to
        // check the range itself.
        EXPECT_FALSE(down->isEnabled());
        // A click with nothing to do changes nothing.
        emit down->clicked();
        SelectItem(Active(d), "alpha.dll");
        // alpha goes from row 1 to row 0, which gives the final order alpha, beta, delta.
        Click(d, "up");
        EXPECT_THAT(Items(Active(d)), ElementsAre("alpha.dll", "beta.dll", "delta.dll"));
        EXPECT_EQ(Description(d), "alpha test plug-in");
        PressOk(d);
    });
    EXPECT_EQ(ReadFile("plugins.cfg"), "alpha.dll\nbeta.dll\ndelta.dll\n");
    ASSERT_EQ(host_.RecordCount(), 3);
    EXPECT_EQ(host_.RecordName(0), "alpha.dll");
    EXPECT_EQ(host_.RecordName(2), "delta.dll");
}

TEST_F(PluginManagerTest, AListedLibraryThatDidNotLoadIsMarkedAndSaysSo) {
    LoadWithList("alpha.dll\nx.dll\nmissing.dll\n");
    // Gives one line for each listed library that failed, in list order. The leading line break in
    // the second pattern checks that missing.dll starts a line of its own, and the count of two
    // that each line is ended.
    const std::string failures = ListedLoadFailures(host_);
    EXPECT_THAT(failures, ::testing::StartsWith("x.dll could not be loaded: "));
    EXPECT_THAT(failures, ::testing::HasSubstr("\nmissing.dll could not be loaded: "));
    EXPECT_EQ(std::count(failures.begin(), failures.end(), '\n'), 2);
    RunCommand([](QDialog& d) {
        // Kept in the list under its own name, marked where it is shown.
        EXPECT_THAT(Items(Active(d)), ElementsAre("alpha.dll", "x.dll", "missing.dll"));
        // The mark belongs to the shown text only. Items returned the bare name for the same row,
        // and that is the name the list file needs.
        EXPECT_EQ(Active(d).item(2)->text(), "missing.dll (not loaded)");
        EXPECT_EQ(Active(d).item(0)->text(), "alpha.dll");
        SelectItem(Active(d), "missing.dll");
        // The loader's own words say why.
        EXPECT_THAT(Description(d), ::testing::StartsWith("missing.dll could not be loaded: "));
        // This is the wording of the system's dynamic loader, so the expectation depends on the C
        // library in use.
        EXPECT_THAT(Description(d), ::testing::HasSubstr("cannot open shared object file"));
        PressCancel(d);
    });
}

TEST_F(PluginManagerTest, MoveAllButtonsMoveEverythingAndTheListFileFollows) {
    LoadWithList("alpha.dll\n");
    RunCommand([](QDialog& d) {
        Click(d, "removeAll");
        EXPECT_THAT(Items(Active(d)), IsEmpty());
        EXPECT_THAT(Items(Available(d)),
                    ElementsAre("alpha.dll", "beta.dll", "delta.dll", "gamma.dll", "x.dll"));
        // Everything was offered in sorted order and is appended in that order, so alpha comes
        // first here by its name and not because it was active before.
        Click(d, "addAll");
        EXPECT_THAT(Items(Available(d)), IsEmpty());
        PressOk(d);
    });
    // A library that failed to load or has no description is kept too.
    EXPECT_EQ(ReadFile("plugins.cfg"), "alpha.dll\nbeta.dll\ndelta.dll\ngamma.dll\nx.dll\n");
    EXPECT_EQ(host_.RecordCount(), 5);
    // x.dll is the fifth name, hence index 4; it keeps its record, and with it its place, without
    // being loaded.
    EXPECT_EQ(host_.FindRecord("x.dll"), 4);
    EXPECT_FALSE(host_.Record(4).IsLoaded());
}

TEST_F(PluginManagerTest, OfferedLibrariesAreLoadedWithoutInitAndDescribed) {
    LoadWithList("alpha.dll\n");
    RunCommand([](QDialog& d) {
        // The description is compared as a prefix, since the loader's reason follows the fixed
        // part for a library that failed. The list names the control in which the row is selected.
        struct Case {
            const char* list;
            const char* name;
            std::string description;
            bool config;
        };
        const Case cases[] = {
            {"available", "beta.dll", "beta test plug-in", false},
            {"available", "gamma.dll", kTextNoDescription, false},       // no GetDescription
            {"available", "x.dll", "x.dll could not be loaded", false},  // not a library
            {"active", "alpha.dll", "alpha test plug-in", true},
        };
        for (const Case& c : cases) {
            SelectItem(*Control<QListWidget>(d, c.list), c.name);
            EXPECT_THAT(Description(d), ::testing::StartsWith(c.description)) << c.name;
            // Only alpha enables the button: it is active and has a Config function.
            EXPECT_EQ(ConfigEnabled(d), c.config) << c.name;
        }
        // Made active, a library without Config disables the button.
        SelectItem(Available(d), "beta.dll");
        Click(d, "add");
        SelectItem(Active(d), "beta.dll");
        EXPECT_FALSE(ConfigEnabled(d));
        Active(d).clearSelection();
        EXPECT_EQ(Description(d), kTextSelectPlugin);
        PressCancel(d);
    });
    EXPECT_THAT(Log(), IsEmpty()) << "offered libraries must not be initialised";
    // Cancel undoes the move but not the loading, so beta stays in the table while the list file
    // still names alpha alone.
    EXPECT_TRUE(host_.InTable("beta.dll"));
    EXPECT_EQ(ReadFile("plugins.cfg"), "alpha.dll\n");
}

TEST_F(PluginManagerTest, ConfigAfterTheSelectionWasLostCallsNothing) {
    LoadWithList("alpha.dll\nbeta.dll\n");
    RunCommand([](QDialog& d) {
        auto* config = Control<QPushButton>(d, "config");
        SelectItem(Active(d), "alpha.dll");
        ASSERT_TRUE(config->isEnabled());
        // Removing the selected row also takes the selection away, so the button must follow that
        // change and not only clicks on other rows.
        Click(d, "remove");
        EXPECT_FALSE(config->isEnabled());
        // Even a click that reaches the handler finds nothing selected.
        emit config->clicked();
        SelectItem(Active(d), "beta.dll");
        Click(d, "removeAll");
        EXPECT_FALSE(config->isEnabled());
        emit config->clicked();
        PressCancel(d);
    });
    // An "alpha Config" entry here would mean that the handler used a row remembered from before
    // the removal.
    EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(PluginManagerTest, ConfigWithoutChangeRefreshesAndDoesNotReload) {
    // delta is listed second on purpose: only then does its refresh before alpha show that the
    // kind of plug-in decides and not the list order.
    LoadWithList("alpha.dll\ndelta.dll\n");
    const auto before = Snapshot();
    RunCommand([](QDialog& d) {
        SelectItem(Active(d), "alpha.dll");
        Click(d, "config");
        PressOk(d);
    });
    // Refresh(15) reaches hooks (delta) before panels (alpha); no Done, no
    // Init, no window step, no list file.
    EXPECT_THAT(TakeLog(), ElementsAre("alpha Config", "delta OnRefresh", "alpha OnRefresh"));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(PluginManagerTest, CancelDiscardsMovesAndGivesTheFocusBack) {
    LoadWithList("alpha.dll\n");
    QWidget window;
    auto* edit = new QLineEdit(&window);
    // The second editor takes the focus while the dialog is open. Ending on the first one then
    // shows that the focus was actively given back, not merely left where it was.
    auto* other = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    edit->setFocus();
    // Qt reports a focus widget only for the active window, so the test waits for activation
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), edit);
    const auto before = Snapshot();
    RunCommand([other](QDialog& d) {
        Click(d, "removeAll");
        other->setFocus();
        PressCancel(d);
    });
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_THAT(Log(), IsEmpty());
}

// A plug-in directory ("pluginspath") that offers nothing usable, or only
// files that are no libraries: the dialog shows what there is, and a reload
// after a change still runs.
TEST_F(PluginManagerTest, UnusablePluginDirectories) {
    // The offered names are given in the order the dialog must show them; make puts the files for
    // one case into the tree.
    struct Case {
        const char* name;
        std::function<void(ScratchTree&)> make;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases = {
        {"missing", [](ScratchTree&) {}, {}},
        {"no dll", [](ScratchTree& t) { t.WriteFile("offer/readme.txt", "x"); }, {}},
        {"a directory named x.dll",
         [](ScratchTree& t) { std::filesystem::create_directories(t.Path("offer/x.dll")); },
         {}},
        {"files that are no libraries",
         [](ScratchTree& t) {
             // One file is empty and the other holds three zero bytes. The names sort without
             // regard to case: by byte value B.dll would come before a.DLL. The list shows the
             // case found on disk, while the failure text uses lower case.
             t.WriteFile("offer/B.dll", "");
             t.WriteFile("offer/a.DLL", std::string(3, '\0'));
         },
         {"a.DLL", "B.dll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the files of the one before.
        std::filesystem::remove_all(Path("offer"));
        c.make(*this);
        WriteSetting("pluginspath", "offer");  // the backslash is added
        // alpha.dll is not in the offer folder and still loads, as its Done in the log below
        // shows.
        LoadWithList("alpha.dll\n");
        RunCommand([&](QDialog& d) {
            EXPECT_EQ(Items(Available(d)), c.offered);
            for (const std::string& name : c.offered) {
                SelectItem(Available(d), name);
                EXPECT_THAT(Description(d), ::testing::StartsWith(platform::ToLower(name) +
                                                                  " could not be loaded: "));
            }
            // Adding all and then removing alpha leaves just the unusable names, for example
            // alpha, a.DLL, B.dll and then a.DLL, B.dll. Where nothing was offered, the active
            // list ends empty. Either way the list differs from the loaded one, so a reload
            // follows.
            Click(d, "addAll");
            SelectItem(Active(d), "alpha.dll");
            Click(d, "remove");
            PressOk(d);
        });
        std::string expected;
        for (const std::string& name : c.offered)
            expected += name + "\n";
        EXPECT_EQ(ReadFile("plugins.cfg"), expected);
        // No Init and no OnSize appear, because nothing in the new list can be loaded; the
        // window's steps run regardless.
        EXPECT_THAT(TakeLog(),
                    ElementsAre("alpha Done", "step resetPluginMenu", "step resetStatusBar",
                                "step relayoutFrame", "step clientSize"));
        host_.Unload();
    }
}

// The list file cannot be replaced: nothing is written anywhere, the user is
// told which file and why, and the dialog stays with the user's choice, so
// that nothing is reloaded until a write succeeds or the user cancels.
TEST_F(PluginManagerTest, UnwritableListFile) {
    // The list file is given relative to the tree, and why is the system's text for the expected
    // error, which the message must repeat.
    struct Case {
        const char* name;
        const char* listFile;
        std::function<bool(ScratchTree&)> make;  // false: cannot be set up here
        const char* why;
    };
    const std::vector<Case> cases = {
        {"read-only directory", "locked/plugins.cfg",
         [](ScratchTree& t) {
             // The directory is locked, not the file. The write fails because the list is saved by
             // replacing the file, which needs write access to its directory.
             t.WriteFile("locked/plugins.cfg", "alpha.dll\n");
             ::chmod(t.Path("locked").c_str(), 0555);
             // Permissions do not hold back the superuser.
             return ::access(t.Path("locked").c_str(), W_OK) != 0;
         },
         "Permission denied"},
        {"directory in the way", "listdir",
         [](ScratchTree& t) {
             std::filesystem::create_directories(t.Path("listdir"));
             return true;
         },
         "Is a directory"},
        {"parent is a file", "flat/plugins.cfg",
         [](ScratchTree& t) {
             t.WriteFile("flat", "a file, not a directory\n");
             return true;
         },
         "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make(*this)) {
            // Printed instead of using GTEST_SKIP, which would leave the whole test and drop the
            // remaining cases.
            std::cout << "skipping '" << c.name << "': permissions are not enforced here\n";
            continue;
        }
        WriteSetting("plugins", c.listFile);
        host_.Load("plugins");
        TakeLog();
        // Taken after the setting is written, so that this write is not counted as a change.
        const auto before = Snapshot();
        MessageBoxLog boxes;
        RunCommand([](QDialog& d) {
            Click(d, "addAll");
            PressOk(d);
            // Checked inside the script, while the dialog is still open after the failed OK; the
            // Cancel that follows is what lets the command return.
            EXPECT_TRUE(d.result() != QDialog::Accepted) << "the dialog closed";
            EXPECT_EQ(Available(d).count(), 0) << "the user's choice went";
            PressCancel(d);
        });
        EXPECT_EQ(Snapshot(), before);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "The plug-in list could not be saved to " +
                                             Path(c.listFile) + ": " + c.why + ".");
        // Neither a plug-in nor a window step was called, so the write comes before the first
        // Done.
        EXPECT_TRUE(TakeLog().empty());
        // The next case points the setting elsewhere and loads again, so it needs an empty host.
        host_.Unload();
    }
}

}  // namespace
}  // namespace korvina::prefs::testing
