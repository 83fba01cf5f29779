/*
 * Gives each preferences test its own directory tree and answers dialogs in the user's place.
 * SetUp creates the tree, then redirects the current directory, drives, log and settings path into
 * it; TearDown drops the scoped overrides before deleting it. File helpers turn relative names
 * into paths under root_, and the plug-ins and the test append to one log. ModalScript and
 * MessageBoxLog answer dialogs while they live, and the free functions press buttons and read or
 * select list rows.
 */
#include "prefs_fixture.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/core/settings.h"
#include "host/prefs/sorted_list.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace korvina::prefs::testing {

namespace {
constexpr char kLogName[] = "calls.log";
}

void ScratchTree::SetUp() {
    root_ = korvina::fixtures::MakeScratchDirectory("korvina-prefs-");
    // With an empty root_, Path("plugins") would be just "plugins" and land in the caller's
    // directory, so SetUp stops here.
    ASSERT_FALSE(root_.empty());
    modal_.emplace(platform::SetModalHandler, nullptr);
    openFile_.emplace(platform::SetOpenFileHandler, nullptr);
    messageBox_.emplace(platform::SetMessageBoxHandler, nullptr);
    cwd_.emplace(root_);
    fs::create_directories(Path("plugins"));
    env_.emplace_back("KORVINA_PREFS_TEST_LOG", Path(kLogName).c_str());
    // Drive D, for example, becomes KORVINA_DRIVE_D holding the path of drive-D under root_.
    for (const char* drive : {"C", "D", "F"}) {
        const std::string dir = Path(std::string("drive-") + drive);
        fs::create_directories(dir);
        env_.emplace_back((std::string("KORVINA_DRIVE_") + drive).c_str(), dir.c_str());
    }
    SetSettingsPathForTesting(Path("korvina.cfg"));
}

void ScratchTree::TearDown() {
    messageBox_.reset();
    openFile_.reset();
    modal_.reset();
    env_.clear();
    cwd_.reset();
    std::error_code ignored;
    // A test may have taken permissions away. Access comes back from the top down: the iterator
    // enters a directory only after the loop body has unlocked it.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
}

// An absolute argument would replace root_ instead of being joined to it.
std::string ScratchTree::Path(const std::string& relative) const {
    return (fs::path(root_) / relative).string();
}

void ScratchTree::WriteFile(const std::string& relative, const std::string& contents) const {
    fs::create_directories(fs::path(Path(relative)).parent_path());
    std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
    out << contents;
    ASSERT_TRUE(out.good()) << relative;
}

// A missing file reads as an empty string; Exists tells it from an empty one.
std::string ScratchTree::ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ScratchTree::Exists(const std::string& relative) const {
    return fs::exists(Path(relative));
}

void ScratchTree::InstallPlugin(const std::string& name, const std::string& dir) const {
    fs::create_directories(Path(dir));
    fs::copy_file(fs::path(PREFS_TEST_PLUGIN_DIR) / (name + ".dll"),
                  fs::path(Path(dir)) / (name + ".dll"), fs::copy_options::overwrite_existing);
}

std::vector<std::string> ScratchTree::Log() const {
    std::vector<std::string> lines;
    std::ifstream in(Path(kLogName));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Removing the log is enough to empty it, because the writers open it in append mode for each
// line, which creates it again.
std::vector<std::string> ScratchTree::TakeLog() const {
    std::vector<std::string> lines = Log();
    std::error_code ignored;
    fs::remove(Path(kLogName), ignored);
    return lines;
}

void ScratchTree::AppendLog(const std::string& line) const {
    std::ofstream out(Path(kLogName), std::ios::app);
    out << line << '\n';
}

// Directories get a "<dir>" entry, so an added or removed empty one also changes the map.
std::map<std::string, std::string> ScratchTree::Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        const std::string relative = fs::relative(entry.path(), root_).string();
        if (relative == kLogName)
            continue;
        files[relative] = entry.is_regular_file() ? ReadFile(relative) : std::string("<dir>");
    }
    return files;
}

// handler_ is declared after body_ and runs_, so it is installed last and released first, while
// the members its lambda uses still exist.
ModalScript::ModalScript(std::function<void(QDialog&)> body)
    : body_(std::move(body)), handler_(platform::SetModalHandler, [this](QDialog& dialog) {
          ++runs_;
          body_(dialog);
          return dialog.result();
      }) {}

MessageBoxLog::MessageBoxLog()
    : handler_(platform::SetMessageBoxHandler,
               [this](void*, const std::string& text, const std::string& caption, unsigned type) {
                   boxes_.push_back({text, caption, type});
                   return int(platform::IDOK);
               }) {}

// Control has already reported a missing button; the check lets the test run on past it.
void Click(QWidget& parent, const char* id) {
    if (auto* button = Control<QAbstractButton>(parent, id))
        button->click();
}

namespace {
// A failed ASSERT returns from this helper alone, so the calling test carries on.
void PressStandard(QWidget& dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr) << "no button box";
    QPushButton* button = box->button(which);
    ASSERT_NE(button, nullptr) << "no such button";
    button->click();
}
}  // namespace

void PressOk(QWidget& dialog) {
    PressStandard(dialog, QDialogButtonBox::Ok);
}

void PressCancel(QWidget& dialog) {
    PressStandard(dialog, QDialogButtonBox::Cancel);
}

std::vector<std::string> Items(const QListWidget& list) {
    std::vector<std::string> items;
    for (int row = 0; row < list.count(); ++row)
        items.push_back(ItemText(list, row));
    return items;
}

// With duplicate texts the first row wins; ClearAndSelect drops other rows in a multi-selection
// list.
void SelectItem(QListWidget& list, const std::string& text) {
    for (int row = 0; row < list.count(); ++row) {
        if (ItemText(list, row) == text) {
            list.setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    ADD_FAILURE() << "no item " << text;
}

}  // namespace korvina::prefs::testing
