// postsetup.dll loaded as the host loads it; its dialog is answered through
// the modal seam with real edits and clicks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "host/core/services.h"
#include "host/core/settings.h"
#include "korvina/plugin.h"
#include "platform/library.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace {

using korvina::platform::SharedLibrary;

// Exercises the plug-in through its exported functions: what it reports, what its dialog shows,
// and which edits survive OK, Cancel, a new Init and a reload. The fixture loads and initialises
// the library for each test and calls Done afterwards. Configure answers the dialog through a
// modal handler that stays in place for one Config call, and Reported reads the resulting area
// back through CfgGetEchoInfo. Tests that start the plug-in again call Done before the next Init,
// and Load after Unload, because the function pointers belong to the loaded library.
struct Postsetup {
    SharedLibrary library;
// One name serves as type prefix, member and symbol: Init expands to "InitProc Init = nullptr;"
// here and to a lookup of "Init" in Load.
#define KORVINA_POSTSETUP_MEMBER(name) name##Proc name = nullptr;
    KORVINA_FOR_EACH_EXPORT(KORVINA_POSTSETUP_MEMBER)
#undef KORVINA_POSTSETUP_MEMBER

    void Load() {
        // May be called again after Unload. Each call resolves every listed name anew, since
        // addresses from the earlier load must not be used any more.
        library = SharedLibrary::Load(POSTSETUP_DLL);
#define KORVINA_POSTSETUP_RESOLVE(name) name = reinterpret_cast<name##Proc>(library.Symbol(#name));
        KORVINA_FOR_EACH_EXPORT(KORVINA_POSTSETUP_RESOLVE)
#undef KORVINA_POSTSETUP_RESOLVE
    }
};

struct Area {
    std::string name, description, path;
};

class PostsetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plugin_.Load();
        ASSERT_TRUE(plugin_.library.IsLoaded()) << plugin_.library.Error();
        // A zeroed table offers no host functions, so the tests on this fixture start without kept
        // settings.
        HostServices services{};
        ASSERT_EQ(plugin_.Init(&services), 1);
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and then the pointer may still be null.
        if (plugin_.Done)
            plugin_.Done();
    }

    Area Reported(int index = 0) {
        EchoInfo e;
        // The filler makes a missing terminator or an unwritten field show up as "Z" characters; a
        // zeroed struct would hide both.
        std::memset(&e, 0x5A, sizeof e);
        EXPECT_EQ(plugin_.CfgGetEchoInfo(index, &e), 1);
        // Each array is copied into a string up to its NUL, so the result does not depend on e.
        return {e.name, e.description, e.path};
    }

    // Runs Config with a handler that sees the dialog shown and answers it.
    void Configure(std::function<int(QDialog&)> answer) {
        // Counted so that a Config that opens no dialog, and therefore runs none of the checks in
        // the answer, still fails the test.
        int calls = 0;
        {
            // The handler refers to calls and answer by reference, so the inner block ends its
            // life before either of them goes away.
            const korvina::fixtures::ScopedHandler modal(korvina::platform::SetModalHandler,
                                                         [&](QDialog& dialog) {
                                                             ++calls;
                                                             // Shown without a modal loop: the answer then runs
                                                             // straight through and its return value stands for
                                                             // the dialog's result.
                                                             dialog.show();
                                                             return answer(dialog);
                                                         });
            plugin_.Config();
        }
        EXPECT_EQ(calls, 1);
    }

    static QLineEdit* Edit(QDialog& d, const char* name) {
        auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // Returns the result the click left in the dialog. Without the button, the failure is recorded
    // and the dialog's untouched result, Rejected, comes back.
    static int Click(QDialog& d, const char* button) {
        auto* b = d.findChild<QPushButton*>(QString::fromLatin1(button));
        EXPECT_NE(b, nullptr) << button;
        if (b)
            QTest::mouseClick(b, Qt::LeftButton);
        return d.result();
    }

    Postsetup plugin_;
};

TEST_F(PostsetupTest, DescribesItselfAndExportsOnlyItsEntryPoints) {
    int kind = 0;
    EXPECT_STREQ(plugin_.GetDescription(&kind),
                 "Plugin for configuration of all netmail-based features.");
    EXPECT_EQ(kind, AreaConfig);
    // Collects the listed names that resolved. A name outside KORVINA_FOR_EACH_EXPORT does not
    // show here; CfgGetAreaInfo, for one, is exported too and is looked up by hand in a later
    // test.
    std::set<std::string> found;
#define KORVINA_POSTSETUP_FOUND(name) \
    if (plugin_.name)                 \
        found.insert(#name);
    KORVINA_FOR_EACH_EXPORT(KORVINA_POSTSETUP_FOUND)
#undef KORVINA_POSTSETUP_FOUND
    EXPECT_EQ(found, (std::set<std::string>{"GetDescription", "Init", "Done", "Config",
                                            "CfgGetEchoesNumber", "CfgGetEchoInfo"}));
}

TEST_F(PostsetupTest, ReportsOneAreaForEveryIndexAndWritesOnlyItsTexts) {
    EXPECT_EQ(plugin_.CfgGetEchoesNumber(), 1);
    // One valid index, one past the end and one negative: the plug-in gives the same area for each
    // instead of refusing.
    for (int index : {0, 5, -1}) {
        SCOPED_TRACE(index);
        EchoInfo e;
        std::memset(&e, 0x5A, sizeof e);
        ASSERT_EQ(plugin_.CfgGetEchoInfo(index, &e), 1);
        EXPECT_STREQ(e.name, "NetMail");
        EXPECT_STREQ(e.description, "NetMail box");
        EXPECT_STREQ(e.path, "d:\\fido\\mail\\kelmo");
        // Bytes behind each text, and the reserved ones, stay as they were.
        EXPECT_EQ(e.name[sizeof "NetMail"], 0x5A);
        // sizeof counts the NUL. "NetMail box" has 11 characters, so sizeof is 12 and element 12
        // is the first one behind the terminator.
        EXPECT_EQ(e.description[sizeof "NetMail box"], 0x5A);
        EXPECT_EQ(e.path[sizeof "d:\\fido\\mail\\kelmo"], 0x5A);
        for (char c : e.reserved)
            EXPECT_EQ(c, 0x5A);
    }
    // A null buffer is refused with 0, where a filled one gives 1.
    EXPECT_EQ(plugin_.CfgGetEchoInfo(0, nullptr), 0);
}

TEST_F(PostsetupTest, DialogIsLaidOutInDialogUnits) {
    Configure([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Config");
        EXPECT_EQ(d.parentWidget(), nullptr);
        // Built from the dialog's own font, so the expected pixels follow whatever font the test
        // machine has.
        const korvina::platform::DialogUnits du(d.font());
        EXPECT_EQ(d.size(), du.Size(189, 75));
        struct Control {
            const char* object;
            int id;
            QRect rect;
        };
        const Control controls[] = {
            {"name", 9000, du.Rect(60, 5, 125, 10)},
            {"description", 9001, du.Rect(60, 20, 125, 10)},
            {"path", 9002, du.Rect(60, 35, 125, 10)},
            {"ok", 1, du.Rect(125, 55, 50, 14)},
            {"cancel", 2, du.Rect(15, 55, 50, 14)},
        };
        for (const Control& c : controls) {
            // Looked up as plain QWidget so that edits and buttons can share one table.
            auto* w = d.findChild<QWidget*>(QString::fromLatin1(c.object));
            EXPECT_NE(w, nullptr) << c.object;
            if (!w)
                continue;
            EXPECT_EQ(w->geometry(), c.rect) << c.object;
            // An unset property reads as 0, which is none of the ids in the table, so a control
            // without its id fails too.
            EXPECT_EQ(w->property("controlId").toInt(), c.id) << c.object;
        }
        auto* ok = d.findChild<QPushButton*>("ok");
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_EQ(d.findChild<QPushButton*>("cancel")->text(), "Cancel");
        QStringList labels;
        for (QLabel* l : d.findChildren<QLabel*>())
            labels << l->text();
        // The list is compared in the order findChildren gives, so a change in the order of the
        // labels fails as well as a change in their texts.
        EXPECT_EQ(labels, (QStringList{"Name", "Description", "Path"}));
        return Click(d, "cancel");
    });
}

TEST_F(PostsetupTest, OkTakesTheEditsUntilTheNextLoad) {
    Configure([&](QDialog& d) {
        EXPECT_EQ(Edit(d, "name")->text(), "NetMail");
        EXPECT_EQ(Edit(d, "description")->text(), "NetMail box");
        EXPECT_EQ(Edit(d, "path")->text(), "d:\\fido\\mail\\kelmo");
        Edit(d, "name")->setText("Mail");
        Edit(d, "description")->clear();
        // Typed key by key into the emptied field, while the other two edits are set in one go.
        QTest::keyClicks(Edit(d, "description"), "Private mail");
        Edit(d, "path")->setText("/srv/ftn/netmail");
        return Click(d, "ok");
    });
    Area a = Reported(3);
    EXPECT_EQ(a.name, "Mail");
    EXPECT_EQ(a.description, "Private mail");
    EXPECT_EQ(a.path, "/srv/ftn/netmail");

    // The dialog opens on what is set now.
    Configure([&](QDialog& d) {
        EXPECT_EQ(Edit(d, "path")->text(), "/srv/ftn/netmail");
        return Click(d, "cancel");
    });

    // A new load starts from the defaults, whether the library stayed loaded
    // or was loaded afresh.
    plugin_.Done();
    // Init also accepts a null services table. No Unload has happened here, so it is the Done and
    // Init pair that has to bring the defaults back.
    ASSERT_EQ(plugin_.Init(nullptr), 1);
    EXPECT_EQ(Reported().path, "d:\\fido\\mail\\kelmo");
    // Moves the path away from its default first; otherwise the checks after the reload would pass
    // even if nothing had been reset.
    Configure([&](QDialog& d) {
        Edit(d, "path")->setText("x");
        return Click(d, "ok");
    });
    plugin_.Done();
    plugin_.library.Unload();
    plugin_.Load();
    ASSERT_EQ(plugin_.Init(nullptr), 1);
    a = Reported();
    EXPECT_EQ(a.name, "NetMail");
    EXPECT_EQ(a.path, "d:\\fido\\mail\\kelmo");
}

// With a 1.2 host the settings outlive the load: the real services write
// them to the settings file, and a fresh library reads them back.
TEST_F(PostsetupTest, OkKeepsTheEditsInTheHostsSettingsFile) {
    const korvina::fixtures::ScratchDir scratch("korvina-postsetup-");
    const std::string cfg = scratch / "korvina.cfg";
    // Has to come before the Init below, so that what the plug-in reads and writes goes to the
    // scratch file.
    korvina::SetSettingsPathForTesting(cfg);
    korvina::FillServices();
    // SetUp already initialised the plug-in with an empty table; that life is ended before it gets
    // the real services.
    plugin_.Done();
    ASSERT_EQ(plugin_.Init(&korvina::Services()), 1);
    EXPECT_EQ(Reported().path, "d:\\fido\\mail\\kelmo");  // nothing kept yet

    Configure([&](QDialog& d) {
        Edit(d, "path")->setText("/srv/ftn/netmail");
        Edit(d, "description")->setText("Private mail");
        return Click(d, "ok");
    });
    // Read from the host's side, which shows that OK handed the value over and did not just keep
    // it inside the plug-in.
    EXPECT_STREQ(korvina::ReadPluginSetting("postsetup", "path", ""), "/srv/ftn/netmail");

    plugin_.Done();
    plugin_.library.Unload();
    plugin_.Load();
    ASSERT_EQ(plugin_.Init(&korvina::Services()), 1);
    const Area a = Reported();
    // The name was not edited, so it still has its default next to the two texts read back.
    EXPECT_EQ(a.name, "NetMail");
    EXPECT_EQ(a.description, "Private mail");
    EXPECT_EQ(a.path, "/srv/ftn/netmail");

    // Cancel writes nothing; an emptied path in the file falls back to the default.
    Configure([&](QDialog& d) {
        Edit(d, "path")->setText("elsewhere");
        return Click(d, "cancel");
    });
    EXPECT_STREQ(korvina::ReadPluginSetting("postsetup", "path", ""), "/srv/ftn/netmail");
    korvina::WritePluginSetting("postsetup", "path", "");
    plugin_.Done();
    ASSERT_EQ(plugin_.Init(&korvina::Services()), 1);
    EXPECT_EQ(Reported().path, "d:\\fido\\mail\\kelmo");

    // The area it reports is the netmail, a *.msg directory.
    auto areaInfo = reinterpret_cast<CfgGetAreaInfoProc>(plugin_.library.Symbol("CfgGetAreaInfo"));
    ASSERT_NE(areaInfo, nullptr);
    AreaInfo info{};
    // The caller states how large its struct is before the call.
    info.size = sizeof info;
    ASSERT_EQ(areaInfo(0, &info), 1);
    EXPECT_EQ(info.kind, KORVINA_AREA_NETMAIL);
    EXPECT_STREQ(info.baseType, "MSG");
    EXPECT_STREQ(info.charset, "");

    korvina::SetSettingsPathForTesting("");
}

TEST_F(PostsetupTest, CancelOrCloseKeepsEverything) {
    for (const char* how : {"cancel", "close", "escape"}) {
        SCOPED_TRACE(how);
        Configure([&](QDialog& d) {
            Edit(d, "name")->setText("Changed");
            Edit(d, "description")->setText("Changed");
            Edit(d, "path")->setText("Changed");
            // The cancel button goes through Click; Escape and the window's close end in QDialog's
            // own reject, and result() is read afterwards.
            if (std::strcmp(how, "cancel") == 0)
                return Click(d, "cancel");
            if (std::strcmp(how, "escape") == 0) {
                QTest::keyClick(&d, Qt::Key_Escape);
            } else {
                d.close();
            }
            return d.result();
        });
        // The three rounds share one Init, so an edit that slipped through in one round is still
        // there to fail the next.
        const Area a = Reported();
        EXPECT_EQ(a.name, "NetMail");
        EXPECT_EQ(a.description, "NetMail box");
        EXPECT_EQ(a.path, "d:\\fido\\mail\\kelmo");
    }
}

// The Plugin Manager may configure a plug-in that was never initialised.
TEST(PostsetupWithoutInit, ConfigShowsTheDefaults) {
    // Uses its own Postsetup instead of the fixture, whose SetUp would call Init.
    Postsetup plugin;
    plugin.Load();
    ASSERT_TRUE(plugin.library.IsLoaded());
    QString shown;
    {
        const korvina::fixtures::ScopedHandler modal(
            korvina::platform::SetModalHandler, [&](QDialog& d) {
                auto* path = d.findChild<QLineEdit*>("path");
                // Without the edit, shown stays empty and the comparison after the block fails,
                // instead of the handler crashing on a null pointer.
                if (path)
                    shown = path->text();
                d.reject();
                return d.result();
            });
        plugin.Config();
    }
    EXPECT_EQ(shown, "d:\\fido\\mail\\kelmo");
    // Done is called although no Init came before it, so it has to cope with that as well.
    plugin.Done();
}

// The settings are 8-bit texts in the ANSI code page; the edits show them
// decoded and give them back encoded.
TEST_F(PostsetupTest, TextsCrossTheDialogInTheAnsiCodePage) {
    const korvina::fixtures::ScopedEnv ansi("KORVINA_ANSI_CODEPAGE", "CP1251");
    Configure([&](QDialog& d) {
        Edit(d, "name")->setText(QString::fromUtf8("Почта"));
        return Click(d, "ok");
    });
    // One byte for each of the five letters in CP1251; the same word takes ten bytes in UTF-8, so
    // an unconverted text would fail.
    EXPECT_EQ(Reported().name, "\xCF\xEE\xF7\xF2\xE0");
    Configure([&](QDialog& d) {
        // The way back: the stored bytes must decode to the word that was typed.
        EXPECT_EQ(Edit(d, "name")->text(), QString::fromUtf8("Почта"));
        return Click(d, "cancel");
    });
}

}  // namespace
