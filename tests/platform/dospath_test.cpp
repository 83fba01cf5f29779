// DOS paths on the host file system.
#include "platform/dospath.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>

#include "platform/files.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace korvina::platform {
namespace {

// A drive letter resolves to the directory held in KORVINA_DRIVE_ plus the upper-case letter, and
// what follows the colon is looked up below it, whichever separator is used.
TEST(DosPath, DriveLettersNameTheirVariables) {
    fixtures::ScratchDir dir;
    // The two trailing slashes must not show up in DriveDirectory's result, or paths joined to it
    // would carry them too.
    fixtures::ScopedEnv d("KORVINA_DRIVE_D", (dir.path() + "//").c_str());
    // For a root directory the slash is the whole name, so the join has to give "/nodelist.ndl",
    // with neither two slashes nor none.
    fixtures::ScopedEnv f("KORVINA_DRIVE_F", "/");
    EXPECT_EQ(DriveDirectory('d'), dir.path());
    EXPECT_EQ(DriveDirectory('D'), dir.path());
    EXPECT_EQ(HostPath("d:\\fido\\fe\\fastecho.cfg"), dir.path() + "/fido/fe/fastecho.cfg");
    EXPECT_EQ(HostPath("D:/fido"), dir.path() + "/fido");
    // Without a separator after the colon the path still starts at the drive's directory; the
    // expected value is the same as for "D:/fido".
    EXPECT_EQ(HostPath("d:fido"), dir.path() + "/fido");
    EXPECT_EQ(HostPath("d:\\"), dir.path());
    EXPECT_EQ(HostPath("f:\\nodelist.ndl"), "/nodelist.ndl");
}

// The fallback folder is named by the lower-case letter even when the drive is given as 'F'. The
// test creates none of these folders, so mapping a path must not depend on their existence.
TEST(DosPath, AnUnsetDriveIsAFolderOfTheHomeDirectory) {
    fixtures::ScratchDir home;
    fixtures::ScopedEnv h("HOME", home.path().c_str());
    fixtures::ScopedEnv f("KORVINA_DRIVE_F", nullptr);
    fixtures::ScopedEnv g("KORVINA_DRIVE_G", "");  // empty counts as unset
    EXPECT_EQ(DriveDirectory('F'), home.path() + "/.korvina/drives/f");
    EXPECT_EQ(HostPath("F:\\nodelist.ndl"), home.path() + "/.korvina/drives/f/nodelist.ndl");
    EXPECT_EQ(HostPath("g:\\x"), home.path() + "/.korvina/drives/g/x");
}

TEST(DosPath, HostPathsPassThrough) {
    fixtures::ScratchDir dir;
    dir.Write("Mixed/File.txt", "x");
    EXPECT_EQ(HostPath(dir.path() + "/Mixed/File.txt"), dir.path() + "/Mixed/File.txt");
    // The first component does not exist, so there is nothing to match against and the rest comes
    // back as spelt.
    EXPECT_EQ(HostPath("/no-such-korvina-dir/Some/File"), "/no-such-korvina-dir/Some/File");
    EXPECT_EQ(HostPath("/"), "/");
    // Either separator splits, a leading one of either kind is the root.
    EXPECT_EQ(HostPath(dir.path() + "\\Mixed/File.txt"), dir.path() + "/Mixed/File.txt");
    EXPECT_EQ(HostPath("\\no-such-korvina-dir\\Some/File"), "/no-such-korvina-dir/Some/File");
    // A path deeper than most, found in another case at its bottom.
    std::string deep, spelt;
    // Builds "/D0/D1" up to "/D39" beside "\d0\d1" up to "\d39", so that each level differs from
    // the disk in case and in separator.
    for (int i = 0; i < 40; ++i) {
        deep += "/D" + std::to_string(i);
        spelt += "\\d" + std::to_string(i);
    }
    // The leading slash is cut off because Write takes a path relative to the scratch directory.
    dir.Write(deep.substr(1) + "/Leaf.Txt", "x");
    EXPECT_EQ(HostPath(dir.path() + spelt + "\\LEAF.TXT"), dir.path() + deep + "/Leaf.Txt");
}

TEST(DosPath, EveryComponentMatchesWithoutRegardToCase) {
    fixtures::ScratchDir dir;
    dir.Write("Fido/Echo/ECHO.JHR", "jam");
    fixtures::ScopedEnv d("KORVINA_DRIVE_D", dir.path().c_str());
    const std::string real = dir.path() + "/Fido/Echo/ECHO.JHR";
    // The last spelling also shows that a "." component and a doubled separator leave no trace in
    // the result.
    for (const char* spelled : {"d:\\fido\\echo\\echo.jhr", "D:\\FIDO\\ECHO\\Echo.Jhr",
                                "d:/Fido/Echo/ECHO.JHR", "d:\\fido\\.\\echo\\\\echo.jhr"})
        EXPECT_EQ(HostPath(spelled), real) << spelled;
    auto file = File::Open("d:\\FIDO\\echo\\ECHO.jhr", File::Mode::Read);
    ASSERT_TRUE(file.has_value());
    char buf[3];
    EXPECT_EQ(file->Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "jam");
    // An exact spelling wins over another entry that differs only in case.
    dir.Write("Fido/Echo/echo.jhr", "other");
    // Exactness is judged for each component: "fido" and "echo" still fold to Fido and Echo, while
    // the leaf now has an exact entry and no longer yields ECHO.JHR.
    EXPECT_EQ(HostPath("d:\\fido\\echo\\echo.jhr"), dir.path() + "/Fido/Echo/echo.jhr");
    // Opened for reading, each exact spelling reaches its own file, another
    // spelling one of the two, and a name of neither none.
    auto opened = [](const char* spelled) {
        // Stays empty when the open fails or nothing is read, so a miss cannot be mistaken for the
        // contents of either file.
        std::string bytes;
        if (auto f = File::Open(spelled, File::Mode::ReadWrite)) {
            char b[8];
            const int64_t n = f->Read(b, sizeof b);
            bytes.assign(b, n > 0 ? static_cast<size_t>(n) : 0);
        }
        return bytes;
    };
    EXPECT_EQ(opened("d:\\fido\\echo\\echo.jhr"), "other");
    EXPECT_EQ(opened("d:\\Fido\\Echo\\ECHO.JHR"), "jam");
    EXPECT_EQ(opened("d:\\FIDO\\ECHO\\ECHO.JHR"), "jam");  // the exact leaf in folded dirs
    // "Echo.Jhr" is the exact name of neither file, so the test accepts either one and callers
    // cannot rely on which they get.
    const std::string any = opened("D:\\FIDO\\ECHO\\Echo.Jhr");
    EXPECT_TRUE(any == "jam" || any == "other") << any;
    int error = 0;
    EXPECT_FALSE(File::Open("d:\\FIDO\\ECHO\\ECHO.JDX", File::Mode::Read, &error));
    EXPECT_EQ(error, ENOENT);
    // Below a missing component everything keeps its spelling.
    EXPECT_EQ(HostPath("d:\\FIDO\\New\\Sub\\File.Txt"), dir.path() + "/Fido/New/Sub/File.Txt");
}

// Creation folds the directories that exist but keeps the new leaf as given: "FIDO\NewFile.Txt"
// lands in Fido as NewFile.Txt.
TEST(DosPath, ACreatedFileKeepsItsSpelling) {
    fixtures::ScratchDir dir;
    dir.MakeDir("Fido");
    fixtures::ScopedEnv d("KORVINA_DRIVE_D", dir.path().c_str());
    {
        auto file = File::Open("d:\\FIDO\\NewFile.Txt", File::Mode::Create);
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(file->Write("abc", 3));
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Fido/NewFile.Txt"));
    // This check needs a case-sensitive host file system; on one that folds case, FIDO would be
    // found as Fido.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/FIDO"));
    // And is found again under any spelling, without a second file appearing.
    auto data = ReadWholeFile("d:\\fido\\newfile.txt");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->size(), 3u);
    {
        // Create must reuse the entry that matches without regard to case, or NEWFILE.TXT would
        // appear beside NewFile.Txt.
        auto again = File::Open("d:\\fido\\NEWFILE.TXT", File::Mode::Create);
        ASSERT_TRUE(again.has_value());
    }
    // Counting the entries catches a duplicate under whatever spelling it was made.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path() + "/Fido"))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(DosPath, RelativePathsStartAtTheCurrentDirectory) {
    fixtures::ScratchDir dir;
    dir.Write("Plugins/AreaBase.DLL", "x");
    dir.Write("top.cfg", "y");
    // Declared after dir and therefore destroyed before it.
    fixtures::ScopedCurrentDirectory cwd(dir.path());
    EXPECT_EQ(HostPath("plugins\\areabase.dll"), "Plugins/AreaBase.DLL");
    EXPECT_EQ(HostPath("TOP.CFG"), "top.cfg");
    // Unlike ".", a ".." is kept in the result, since dropping it with the component before it
    // would name another place if that component were a symbolic link. Matching goes on beyond it,
    // so Top.cfg still becomes top.cfg.
    EXPECT_EQ(HostPath("plugins\\..\\Top.cfg"), "Plugins/../top.cfg");
    // An empty path becomes ".", which the host accepts as a directory name where it would reject
    // an empty string.
    EXPECT_EQ(HostPath(""), ".");
    EXPECT_EQ(HostPath("PLUGINS\\AREABASE.DLL"), "Plugins/AreaBase.DLL");
    EXPECT_EQ(HostPath("plugins\\"), "Plugins");

    EXPECT_TRUE(SetCurrentDirectory("PLUGINS"));
    // The expected path is made canonical because the scratch directory may itself be reached
    // through a link.
    EXPECT_EQ(CurrentDirectory(), std::filesystem::canonical(dir.path() + "/Plugins").string());
    EXPECT_FALSE(SetCurrentDirectory("no such dir"));
}

// The split is made on the text alone, at the last separator of either kind: "a/b\c" gives "a/b"
// and "c". The separator belongs to neither part, and a missing part is an empty string.
TEST(DosPath, DirectoryAndFileParts) {
    struct Case {
        const char* path;
        const char* dir;
        const char* file;
    };
    for (const Case& c :
         {Case{"d:\\fido\\fe\\fastecho.cfg", "d:\\fido\\fe", "fastecho.cfg"},
          Case{"/usr/bin/korvina", "/usr/bin", "korvina"}, Case{"plugins\\", "plugins", ""},
          Case{"name.dll", "", "name.dll"}, Case{"a/b\\c", "a/b", "c"}}) {
        EXPECT_EQ(DirectoryPart(c.path), c.dir) << c.path;
        EXPECT_EQ(FileNamePart(c.path), c.file) << c.path;
    }
}

TEST(DosPath, TheExecutablePathIsAbsolute) {
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    // Tied to the name of the test binary, so renaming that target means changing this line.
    EXPECT_EQ(std::filesystem::path(exe).filename(), "platform_test");
}

}  // namespace
}  // namespace korvina::platform
