/*
 * Gives a test its own directory on disk and a host to load from it. SetUp makes a scratch
 * directory with links to the plug-ins, enters it and registers the host and the settings path;
 * TearDown unloads before the directory is left and deleted. A test sets the recorder's behaviour,
 * calls LoadTags, then compares the log or a Snapshot.
 */
#include "tests/host/core/host_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/core/services.h"
#include "host/core/settings.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

void HostFixture::SetUp() {
    dir_ = korvina::fixtures::MakeScratchDirectory("korvina-core-");
    ASSERT_FALSE(dir_.empty());
    // "plugins\" is relative to the current directory, as on the reader's
    // own system: the work directory holds links to the built test plug-ins.
    fs::create_directory(dir_ + "/plugins");
    for (const auto& entry : fs::directory_iterator(CORE_TEST_PLUGIN_DIR))
        if (entry.path().extension() == ".dll")
            fs::create_symlink(entry.path(), dir_ + "/plugins/" + entry.path().filename().string());
    cwd_.emplace(dir_);
    korvina::SetSettingsPathForTesting(dir_ + "/korvina.cfg");
    korvina::SetCurrentHost(&host_);
    recorder::Reset();
}

void HostFixture::TearDown() {
    // Unload comes first: it calls Done in the plug-ins, which adds to the log that Reset then
    // empties.
    host_.Unload();
    korvina::SetCurrentHost(nullptr);
    korvina::SetMenuItemAdder(nullptr);
    recorder::Reset();
    cwd_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void HostFixture::WriteFile(const std::string& name, const std::string& content) {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << content;
}

void HostFixture::LoadTags(const std::vector<std::string>& tags) {
    std::string list;
    for (const std::string& tag : tags)
        list += "core_" + tag + ".dll\n";
    WriteList(list);
    // A failed ASSERT returns from LoadTags only; the calling test goes on.
    ASSERT_EQ(host_.Load("plugins"), 1);
}

std::vector<std::string> HostFixture::Snapshot() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        // lstat describes the link itself, so a change in the plug-in it points to does not show.
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        files.push_back(entry.path().string() + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec));
    }
    // Directory iteration has no fixed order; sorted, two snapshots can be compared with ==.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> LogWith(const std::string& part) {
    std::vector<std::string> lines;
    for (const std::string& line : recorder::Log())
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Must run before the load, which asks area1 for its areas. base1 does not accept pn, so NOBASE
// stays without a base.
void StandardBehaviour() {
    recorder::Of("area1").areas = {{"ECHO.A", "pa"}, {"ECHO.B", "pb"}, {"NOBASE", "pn"}};
    recorder::Of("base1").accepts = {"pa", "pb"};
    recorder::Of("base1").total = 4;
    recorder::Of("base1").current = 2;
}
