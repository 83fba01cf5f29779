// crashmailcfg.dll and fidoconfig.dll loaded as the host loads them, with a
// host of their own: what they list, what they keep in the settings, their
// Config dialog answered through the modal seam, and the reload through
// HostRefresh when the choice or the file changes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "platform/library.h"
#include "platform/qt/dialogs.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using korvina::platform::SharedLibrary;

// The host's side: settings in a map, refreshes counted.
struct FakeHost {
    // The version reported to the plug-in. A test lowers it to see that the setting functions are
    // then left alone.
    int version = KORVINA_VERSION_1_2;
    std::map<std::string, std::string> settings;  // "section/key"
    std::vector<int> refreshes;
    // Counts reads and writes together, so 0 means that the plug-in did not touch the settings at
    // all.
    int settingCalls = 0;
    // Holds the text behind the pointer GetSetting returned last; the next setting found
    // overwrites it.
    std::string returned;
};
// The host functions have no context argument and use this pointer unchecked, so it must be set
// before Init and stay set through Done.
FakeHost* g_host = nullptr;

int KORVINA_CALL Version() {
    return g_host->version;
}
void KORVINA_CALL Refresh(int flags) {
    g_host->refreshes.push_back(flags);
}
const char* KORVINA_CALL GetSetting(const char* section, const char* key, const char* fallback) {
    ++g_host->settingCalls;
    auto it = g_host->settings.find(std::string(section) + "/" + key);
    // A missing key gives back the caller's own fallback pointer and leaves the returned buffer
    // alone.
    if (it == g_host->settings.end())
        return fallback;
    // Copied out of the map, so a later WriteSetting to the same key does not change the text the
    // caller holds.
    g_host->returned = it->second;
    return g_host->returned.c_str();
}
int KORVINA_CALL WriteSetting(const char* section, const char* key, const char* value) {
    ++g_host->settingCalls;
    g_host->settings[std::string(section) + "/" + key] = value;
    return 1;
}

// A loaded plug-in with one typed pointer for each name in both export lists. The pointers are
// resolved once, in the constructor, and are valid as long as the library member stays loaded.
struct Plugin {
    SharedLibrary library;
#define KORVINA_MEMBER(name) name##Proc name = nullptr;
    KORVINA_FOR_EACH_EXPORT(KORVINA_MEMBER)
    KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_MEMBER)
#undef KORVINA_MEMBER

    explicit Plugin(const char* path) : library(SharedLibrary::Load(path)) {
#define KORVINA_RESOLVE(name) name = reinterpret_cast<name##Proc>(library.Symbol(#name));
        KORVINA_FOR_EACH_EXPORT(KORVINA_RESOLVE)
        KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_RESOLVE)
#undef KORVINA_RESOLVE
    }

    // Gives the names that resolved, stringised by the probe macro. An export in neither list
    // would not be noticed.
    std::set<std::string> Exports() const {
        std::set<std::string> found;
#define KORVINA_PROBE(name) \
    if (name)               \
        found.insert(#name);
        KORVINA_FOR_EACH_EXPORT(KORVINA_PROBE)
        KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_PROBE)
#undef KORVINA_PROBE
        return found;
    }

    // "TAG|path|description" of every area.
    std::vector<std::string> Areas() const {
        std::vector<std::string> out;
        for (int i = 0; i < CfgGetEchoesNumber(); ++i) {
            EchoInfo e;
            // The filler makes a text the plug-in left without a terminator, or did not write,
            // stand out in the result.
            std::memset(&e, 0x5A, sizeof e);
            EXPECT_EQ(CfgGetEchoInfo(i, &e), 1);
            out.push_back(std::string(e.name) + "|" + e.path + "|" + e.description);
        }
        return out;
    }

    // "kind|zone:net/node.point|baseType" of every area.
    std::vector<std::string> Infos() const {
        std::vector<std::string> out;
        for (int i = 0; i < CfgGetEchoesNumber(); ++i) {
            AreaInfo a{};
            // Set before the call: the plug-in writes no further than the size stated here.
            a.size = sizeof a;
            EXPECT_EQ(CfgGetAreaInfo(i, &a), 1);
            // The plug-in reads the size but must leave it as the caller set it.
            EXPECT_EQ(a.size, sizeof a);
            out.push_back(std::to_string(a.kind) + "|" + std::to_string(a.address.zone) + ":" +
                          std::to_string(a.address.net) + "/" + std::to_string(a.address.node) +
                          "." + std::to_string(a.address.point) + "|" + a.baseType);
        }
        return out;
    }
};

// The same areas in both formats, as a point's tree holds them.
struct Format {
    const char* dll;
    const char* section;
    const char* variable;  // the environment variable naming the default file
    // Writes the configuration below dir and returns the file's path. An empty extraArea gives the
    // three common areas; a name adds a fourth one at jam/extra.
    std::string (*write)(const std::string& dir, const std::string& extraArea);
};

// Paths in this format are relative and do not mention dir, so finding the areas depends on which
// directory the plug-in resolves them from. R50.SYSOP has no base type or path and is expected as
// Passthrough.
std::string WriteCrashmail(const std::string& dir, const std::string& extra) {
    fs::create_directories(dir + "/etc");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is returned.
    std::ofstream(dir + "/etc/crashmail.prefs")
        << "SYSOP \"Ivan Petrov\"\nAKA 2:5020/1234.5\n"
        << "NETMAIL \"NETMAIL\" 2:5020/1234.5 MSG \"netmail\"\n"
        << "AREA \"RU.TEST\" 2:5020/1234.7 JAM \"jam/rutest\"\nDESCRIPTION \"Testing\"\n"
        << "AREA \"R50.SYSOP\" 2:5020/1234.5\n"
        << (extra.empty() ? "" : "AREA \"" + extra + "\" 2:5020/1234.5 JAM \"jam/extra\"\n");
    return dir + "/etc/crashmail.prefs";
}

// Lists the same areas as WriteCrashmail, but with absolute paths built from the BASE variable.
// RU.TEST brings its own address with -a; the others are expected to have the one from the Address
// line.
std::string WriteFidoconfig(const std::string& dir, const std::string& extra) {
    fs::create_directories(dir + "/etc");
    std::ofstream(dir + "/etc/config")
        << "Sysop Ivan Petrov\nAddress 2:5020/1234.5\nset BASE=" << dir << "\n"
        << "NetmailArea NETMAIL [BASE]/netmail -b Msg\n"
        << "EchoArea RU.TEST [BASE]/jam/rutest -b Jam -a 2:5020/1234.7 -d \"Testing\"\n"
        << "EchoArea R50.SYSOP Passthrough\n"
        << (extra.empty() ? "" : "EchoArea " + extra + " [BASE]/jam/extra -b Jam\n");
    return dir + "/etc/config";
}

const Format kFormats[] = {
    {CRASHMAILCFG_DLL, "crashmailcfg", "CMCONFIGFILE", WriteCrashmail},
    {FIDOCONFIG_DLL, "fidoconfig", "FIDOCONFIG", WriteFidoconfig},
};

class TosserPlugins : public ::testing::TestWithParam<Format> {
  protected:
    void SetUp() override {
        g_host = &host_;
        services_.HostGetVersion = Version;
        services_.HostRefresh = Refresh;
        services_.HostGetSetting = GetSetting;
        services_.HostWriteSetting = WriteSetting;
        plugin_ = std::make_unique<Plugin>(GetParam().dll);
        ASSERT_TRUE(plugin_->library.IsLoaded());
        file_ = GetParam().write(dir_.path(), "");
        // The variable must name the file before Init, which the tests call themselves. The
        // fixture loads the library but leaves Init to them, so settings and version can be
        // prepared first.
        fileVariable_.emplace(GetParam().variable, file_.c_str());
    }
    // Done comes first, while the environment variable and the host record are still in place. It
    // also runs for a test that did not call Init.
    void TearDown() override {
        if (plugin_ && plugin_->Done)
            plugin_->Done();
        fileVariable_.reset();
        g_host = nullptr;
    }

    // A test may answer the file dialog for the whole test; the fixture's
    // end puts back the handlers from before.
    korvina::fixtures::ScopedHandler<korvina::platform::ModalHandler> modal_{
        korvina::platform::SetModalHandler, nullptr};
    korvina::fixtures::ScopedHandler<korvina::platform::OpenFileHandler> openFile_{
        korvina::platform::SetOpenFileHandler, nullptr};
    std::optional<korvina::fixtures::ScopedEnv> fileVariable_;

    // The lines Areas() should give, in file order. R50.SYSOP has neither path nor description,
    // hence "R50.SYSOP||"; a name in extra adds the fourth line.
    std::vector<std::string> Expected(const std::string& extra = "") const {
        const std::string& d = dir_.path();
        std::vector<std::string> out = {"NETMAIL|" + d + "/netmail|",
                                        "RU.TEST|" + d + "/jam/rutest|Testing", "R50.SYSOP||"};
        if (!extra.empty())
            out.push_back(extra + "|" + d + "/jam/extra|");
        return out;
    }

    // Runs Config with a handler that fills the dialog in and answers it.
    void Configure(const std::function<void(QDialog&)>& fill, bool ok) {
        // Checked after the block, so a Config that opens no dialog fails even though fill did not
        // run.
        int calls = 0;
        {
            const korvina::fixtures::ScopedHandler modal(
                korvina::platform::SetModalHandler, [&](QDialog& dialog) {
                    ++calls;
                    dialog.show();
                    fill(dialog);
                    // The buttons are found by object name, so their captions do not matter here.
                    QTest::mouseClick(dialog.findChild<QPushButton*>(ok ? "ok" : "cancel"),
                                      Qt::LeftButton);
                    return dialog.result();
                });
            plugin_->Config();
        }
        EXPECT_EQ(calls, 1);
    }

    // Joins section and key the way GetSetting and WriteSetting do, for example "fidoconfig/file".
    std::string Key(const char* key) const { return std::string(GetParam().section) + "/" + key; }

    FakeHost host_;
    HostServices services_{};
    std::unique_ptr<Plugin> plugin_;
    korvina::fixtures::ScratchDir dir_;
    std::string file_;
};

TEST_P(TosserPlugins, AnAreaSourceWithItsConfigDialog) {
    EXPECT_EQ(plugin_->Exports(),
              (std::set<std::string>{"GetDescription", "Init", "Done", "Config", "OnIdle",
                                     "CfgGetEchoesNumber", "CfgGetEchoInfo", "CfgGetAreaInfo"}));
    int kind = 0;
    ASSERT_NE(plugin_->GetDescription(&kind), nullptr);
    EXPECT_EQ(kind, AreaConfig);
}

TEST_P(TosserPlugins, ListsTheAreasOfTheDefaultFile) {
    ASSERT_EQ(plugin_->Init(&services_), 1);
    EXPECT_EQ(plugin_->Areas(), Expected());
    // Kind 2 is the netmail area and 1 an echo. RU.TEST keeps the point 7 it was given, while the
    // other two have point 5.
    EXPECT_EQ(plugin_->Infos(),
              (std::vector<std::string>{"2|2:5020/1234.5|MSG", "1|2:5020/1234.7|JAM",
                                        "1|2:5020/1234.5|Passthrough"}));
    // Only the fields inside the caller's size are written.
    AreaInfo small;
    std::memset(&small, 0x5A, sizeof small);
    // Eight bytes take in size and kind but not the address, so zone must keep both of its filler
    // bytes, 0x5A5A.
    small.size = 8;
    EXPECT_EQ(plugin_->CfgGetAreaInfo(1, &small), 1);
    EXPECT_EQ(small.size, 8u);
    EXPECT_EQ(small.kind, KORVINA_AREA_ECHO);
    EXPECT_EQ(small.address.zone, 0x5A5A);
    EchoInfo e;
    AreaInfo a{};
    a.size = sizeof a;
    // Three areas have the indexes 0 to 2; the first one past the end and a negative one are both
    // refused.
    EXPECT_EQ(plugin_->CfgGetEchoInfo(3, &e), 0);
    EXPECT_EQ(plugin_->CfgGetEchoInfo(-1, &e), 0);
    EXPECT_EQ(plugin_->CfgGetAreaInfo(3, &a), 0);
    EXPECT_TRUE(host_.refreshes.empty()) << "nothing to refresh at Init";
}

TEST_P(TosserPlugins, TheKeptFileWinsOverTheDefault) {
    const std::string other = dir_ / "other";
    fs::create_directories(other);
    // The extra area exists in the kept file alone, so a count of 4 proves which of the two files
    // was read.
    const std::string kept = GetParam().write(other, "KEPT.AREA");
    host_.settings[Key("file")] = kept;
    ASSERT_EQ(plugin_->Init(&services_), 1);
    ASSERT_EQ(plugin_->CfgGetEchoesNumber(), 4);
    EchoInfo e;
    plugin_->CfgGetEchoInfo(3, &e);
    EXPECT_STREQ(e.name, "KEPT.AREA");
}

TEST_P(TosserPlugins, AnOlderHostIsNotAskedForSettings) {
    // The setting functions stay filled in the table, so the plug-in has to decide by the version
    // and not by looking for null pointers.
    host_.version = KORVINA_VERSION_1_1;
    // Would leave the list empty if it were read after all.
    host_.settings[Key("file")] = "/nowhere";
    ASSERT_EQ(plugin_->Init(&services_), 1);
    EXPECT_EQ(plugin_->Areas(), Expected());
    EXPECT_EQ(host_.settingCalls, 0);
}

TEST_P(TosserPlugins, ConfigChoosesAnotherFileKeepsItAndRefreshesTheHost) {
    ASSERT_EQ(plugin_->Init(&services_), 1);
    const std::string other = dir_ / "other";
    fs::create_directories(other);
    const std::string chosen = GetParam().write(other, "CHOSEN");

    // Cancel after editing changes nothing.
    Configure(
        [&](QDialog& d) {
            d.findChild<QLineEdit*>("file")->setText(QString::fromStdString(chosen));
        },
        false);
    EXPECT_EQ(plugin_->CfgGetEchoesNumber(), 3);
    EXPECT_TRUE(host_.refreshes.empty());
    // Uses count, because operator[] would insert the key and make it look written.
    EXPECT_EQ(host_.settings.count(Key("file")), 0u);

    // Browse picks the file; OK keeps it, reads it and refreshes the host.
    korvina::platform::SetOpenFileHandler(
        [&](QWidget*, const QString&, const QString&, const QString&) {
            return QString::fromStdString(chosen);
        });
    Configure(
        [&](QDialog& d) {
            auto* file = d.findChild<QLineEdit*>("file");
            EXPECT_EQ(file->text(), QString()) << "the default shows as the placeholder";
            EXPECT_EQ(file->placeholderText(), QString::fromStdString(file_));
            EXPECT_TRUE(d.findChild<QLabel*>("summary")->text().contains("3 areas"));
            QTest::mouseClick(d.findChild<QPushButton*>("browse"), Qt::LeftButton);
            EXPECT_EQ(file->text(), QString::fromStdString(chosen));
        },
        true);
    EXPECT_EQ(host_.settings[Key("file")], chosen);
    // Exactly one refresh with the three flags combined, although the cancelled dialog came before
    // it.
    EXPECT_EQ(host_.refreshes, (std::vector<int>{KORVINA_REFRESH_AREAS | KORVINA_REFRESH_MAP |
                                                 KORVINA_REFRESH_PANELS}));
    ASSERT_EQ(plugin_->CfgGetEchoesNumber(), 4);

    // A file that is not there: no areas, and the dialog says why.
    Configure(
        [&](QDialog& d) {
            d.findChild<QLineEdit*>("file")->setText(QString::fromStdString(dir_ / "none"));
        },
        true);
    // A missing file empties the list; the areas read before are not kept.
    EXPECT_EQ(plugin_->CfgGetEchoesNumber(), 0);
    Configure(
        [&](QDialog& d) {
            EXPECT_TRUE(
                d.findChild<QLabel*>("summary")->text().startsWith("No configuration was read"));
            EXPECT_TRUE(
                d.findChild<QPlainTextEdit*>("problems")->toPlainText().contains("not found"));
            d.findChild<QLineEdit*>("file")->clear();  // back to the default
        },
        true);
    EXPECT_EQ(host_.settings[Key("file")], "");
    // With the choice cleared, the list comes from the file in the environment variable again.
    EXPECT_EQ(plugin_->Areas(), Expected());
}

TEST_P(TosserPlugins, AFileChangedOnDiskIsReadAgain) {
    ASSERT_EQ(plugin_->Init(&services_), 1);
    // The argument is a time in seconds. This call finds the file as Init read it and sets the
    // time from which the next look is measured.
    plugin_->OnIdle(1000);
    EXPECT_TRUE(host_.refreshes.empty()) << "unchanged";
    // Rewrites the file under the same path with a fourth area.
    GetParam().write(dir_.path(), "NEW.AREA");
    // A time stamp surely different from the one read, however coarse.
    fs::last_write_time(file_, fs::last_write_time(file_) + std::chrono::seconds(10));
    plugin_->OnIdle(1001);
    // One second after the last look is too soon, so the change stays unseen until the call with
    // 1010.
    EXPECT_TRUE(host_.refreshes.empty()) << "looked at only every few seconds";
    plugin_->OnIdle(1010);
    EXPECT_EQ(host_.refreshes.size(), 1u);
    EXPECT_EQ(plugin_->Areas(), Expected("NEW.AREA"));
    plugin_->OnIdle(1020);
    // The new time stamp was remembered with the reload, so an unchanged file does not cause a
    // second refresh.
    EXPECT_EQ(host_.refreshes.size(), 1u);
}

TEST_P(TosserPlugins, ConfigBeforeInitKeepsTheChoiceForTheLoad) {
    const std::string other = dir_ / "other";
    fs::create_directories(other);
    const std::string chosen = GetParam().write(other, "CHOSEN");
    Configure(
        [&](QDialog& d) {
            d.findChild<QLineEdit*>("file")->setText(QString::fromStdString(chosen));
        },
        true);
    // Before Init the plug-in has no services table, so it can neither write the choice nor
    // refresh; it has to remember it by itself.
    EXPECT_TRUE(host_.refreshes.empty());
    EXPECT_EQ(host_.settingCalls, 0);
    // The load that follows reads it, and keeps it from then on.
    ASSERT_EQ(plugin_->Init(&services_), 1);
    // Four areas: the remembered choice wins over the default file, which has three.
    EXPECT_EQ(plugin_->CfgGetEchoesNumber(), 4);
    EXPECT_EQ(host_.settings[Key("file")], chosen);
}

// Runs every test above once for each format and names it by section, as in
// Both/TosserPlugins.ListsTheAreasOfTheDefaultFile/fidoconfig.
INSTANTIATE_TEST_SUITE_P(Both, TosserPlugins, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.section); });

TEST(CrashmailcfgPlugin, RelativePathsFromTheDirectoryCrashmailRunsIn) {
    FakeHost host;
    // This test does without the fixture, so it has to set and clear the global itself.
    g_host = &host;
    HostServices services{};
    services.HostGetVersion = Version;
    services.HostRefresh = Refresh;
    services.HostGetSetting = GetSetting;
    services.HostWriteSetting = WriteSetting;
    korvina::fixtures::ScratchDir dir;
    const std::string file = WriteCrashmail(dir.path(), "");
    const korvina::fixtures::ScopedEnv config("CMCONFIGFILE", file.c_str());
    Plugin plugin(CRASHMAILCFG_DLL);
    ASSERT_EQ(plugin.Init(&services), 1);
    EchoInfo e;
    plugin.CfgGetEchoInfo(1, &e);
    // The file is in etc/ below dir, yet "jam/rutest" must resolve to dir/jam/rutest and not to
    // dir/etc/jam/rutest.
    EXPECT_EQ(std::string(e.path), dir / "jam/rutest") << "etc/ is left for its parent";

    {
        const korvina::fixtures::ScopedHandler modal(
            korvina::platform::SetModalHandler, [&](QDialog& d) {
                auto* run = d.findChild<QLineEdit*>("runDirectory");
                // The directory derived from the file's place shows as the placeholder, so the
                // user sees what applies while the field is empty.
                EXPECT_EQ(run->placeholderText(), QString::fromStdString(dir.path()));
                run->setText("/srv/ftn");
                QTest::mouseClick(d.findChild<QPushButton*>("ok"), Qt::LeftButton);
                return d.result();
            });
        plugin.Config();
    }
    EXPECT_EQ(host.settings["crashmailcfg/rundir"], "/srv/ftn");
    // Same area, no new Init: OK alone has to resolve the paths again from the directory entered.
    plugin.CfgGetEchoInfo(1, &e);
    EXPECT_STREQ(e.path, "/srv/ftn/jam/rutest");
    // Called before the global is cleared, since the plug-in still holds host functions that use
    // it.
    plugin.Done();
    g_host = nullptr;
}

}  // namespace
