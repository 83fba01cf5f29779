// Renders the Plugin Manager and the three preferences pages to PNG files:
//   korvina_prefs_screenshots <output directory>
// The dialogs run on a scratch tree with the test plug-ins, some AKAs and a
// few nodelist files, so that every control shows something.
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/nodelist/nodelist_compiler.h"
#include "host/prefs/plugin_manager.h"
#include "host/prefs/preferences.h"
#include "host/prefs/property_sheet.h"
#include "host/prefs/sorted_list.h"
#include "platform/qt/dialogs.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using namespace korvina;

namespace {

void Write(const fs::path& path, const std::string& text) {
    // A bare name such as "plugins.cfg" has no parent to create; "plugins/readme.dll" needs
    // plugins first.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Returns false when the image cannot be written. The modal handler stands in for the dialog's own
// event loop, so the widget is shown and its queued layout and paint events are run here before
// the grab.
bool Save(QWidget& widget, const QString& file) {
    widget.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const bool ok = widget.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

// There is no break, so the last of several equal texts ends up current.
void Select(QListWidget* list, const char* text) {
    for (int row = 0; row < list->count(); ++row) {
        if (prefs::ItemText(*list, row) == text)
            list->setCurrentRow(row);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication has already taken Qt's own options out of argv, so only the output directory
    // may remain.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    // Made absolute before the change to the scratch directory, inside which a relative "shots"
    // would later be looked up.
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);

    const std::string scratch = korvina::fixtures::MakeScratchDirectory("korvina-shots-");
    if (scratch.empty())
        return 1;
    fs::current_path(scratch);
    for (const char* name : {"alpha", "beta", "delta", "gamma"}) {
        fs::create_directories("plugins");
        fs::copy_file(fs::path(PREFS_TEST_PLUGIN_DIR) / (std::string(name) + ".dll"),
                      fs::path("plugins") / (std::string(name) + ".dll"));
    }
    Write("plugins/readme.dll", "not a library");
    // Written before host.Load; beta and gamma are installed but left off this list.
    Write("plugins.cfg", "alpha.dll\ndelta.dll\n");
    Write("korvina.cfg",
          "[korvina]\nname=Fred Sample\naka1=2:5020/1234.5\naka2=2:5020/10\naka3=1:123/45\n");
    SetSettingsPathForTesting(scratch + "/korvina.cfg");

    PluginHost host;
    host.Load("plugins");
    NodelistCompiler compiler;
    bool ok = true;

    platform::SetModalHandler([&](QDialog& d) {
        Select(d.findChild<QListWidget*>("active"), "alpha.dll");
        // Save stands first in the && so that a picture is tried even after an earlier one failed.
        ok = Save(d, out + "/plugin-manager.png") && ok;
        d.reject();
        return d.result();
    });
    prefs::PluginReloadSteps steps;
    prefs::RunPluginManagerCommand(nullptr, host, steps);

    int answer = 0;
    // The first three calls return the names in turn; later ones return a null string, as Qt's own
    // file picker does on cancel.
    platform::SetOpenFileHandler([&](QWidget*, const QString&, const QString&, const QString&) {
        const char* files[] = {"d:\\fido\\nodelist\\nodelist.357",
                               "d:\\fido\\nodelist\\pnt5020.ndl", "d:\\fido\\nodelist\\z2pnt.lst"};
        return answer < 3 ? QString::fromLatin1(files[answer++]) : QString();
    });
    platform::SetModalHandler([&](QDialog& d) {
        // A grab shows just the current tab, so each page is selected before its picture; the
        // first relies on tab 0 being current at opening.
        auto* tabs = d.findChild<QTabWidget*>();
        auto* akas = tabs->widget(0)->findChild<QComboBox*>("akas");
        akas->setEditText("2:5020/1234.5");
        ok = Save(d, out + "/prefs-personal.png") && ok;
        tabs->setCurrentIndex(1);
        ok = Save(d, out + "/prefs-keyboard.png") && ok;
        tabs->setCurrentIndex(2);
        for (int i = 0; i < 3; ++i)
            tabs->widget(2)->findChild<QPushButton*>("addFile")->click();
        ok = Save(d, out + "/prefs-nodelist.png") && ok;
        d.reject();
        return d.result();
    });
    prefs::RunPreferencesCommand(nullptr, host, compiler);

    // The host unloads the plug-ins and the process leaves the scratch directory before it is
    // deleted.
    host.Unload();
    fs::current_path("/");
    fs::remove_all(scratch);
    // One failed picture out of the four is enough for exit code 1.
    return ok ? 0 : 1;
}
