// Loading shared libraries and looking up their exports.
#include "platform/library.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace korvina::platform {
namespace {

using AnswerProc = int (*)();

TEST(SharedLibrary, LoadsALibraryAndFindsExactNames) {
    SharedLibrary lib = SharedLibrary::Load(PLATFORM_SAMPLE_LIBRARY);
    ASSERT_TRUE(lib.IsLoaded()) << lib.Error();
    // The cast is unchecked: AnswerProc has to agree with the signature of the exported function,
    // or the call below is undefined.
    auto answer = reinterpret_cast<AnswerProc>(lib.Symbol("Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.Symbol("answer"), nullptr);  // names are case-sensitive
    EXPECT_EQ(lib.Symbol("Hidden"), nullptr);  // hidden symbols are not exports

    // A move leaves the source empty, so only one object owns the loaded library and lookups
    // through the old one give null.
    SharedLibrary moved = std::move(lib);
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.Symbol("Answer"), nullptr);
    EXPECT_TRUE(moved.IsLoaded());
    moved.Unload();
    EXPECT_FALSE(moved.IsLoaded());
}

TEST(SharedLibrary, ALibraryNameIsADosPathToo) {
    fixtures::ScratchDir dir;
    std::filesystem::copy_file(PLATFORM_SAMPLE_LIBRARY, dir / "Sample.DLL");
    fixtures::ScopedCurrentDirectory cwd(dir.path());
    // The copy is named Sample.DLL, so this loads only if the backslash and the case are resolved
    // before the system loader sees the name.
    SharedLibrary lib = SharedLibrary::Load(".\\sample.dll");
    EXPECT_TRUE(lib.IsLoaded()) << lib.Error();
}

TEST(SharedLibrary, WhatIsNotALibraryFailsToLoad) {
    fixtures::ScratchDir dir;
    dir.Write("x.dll", "this is a text file\n");
    dir.Write("empty.dll", "");
    // Starts with a valid ELF signature but has only zeros after the first 7 bytes, so looking at
    // the signature alone would not reject it. The literal is split after "\x7f" because E is a
    // hex digit and would be read as part of the escape.
    dir.Write("elf.dll", std::string("\x7f"
                                     "ELF\x02\x01\x01",
                                     7) +
                             std::string(100, '\0'));
    dir.MakeDir("dir.dll");
    for (const char* name : {"x.dll", "empty.dll", "elf.dll", "dir.dll", "missing.dll"}) {
        SharedLibrary lib = SharedLibrary::Load(dir / name);
        EXPECT_FALSE(lib.IsLoaded()) << name;
        EXPECT_FALSE(lib.Error().empty()) << name;
        EXPECT_EQ(lib.Symbol("Answer"), nullptr);
    }
    // A bare name is looked for in the current directory only, never on the
    // system's library path.
    fixtures::ScopedCurrentDirectory cwd(dir.path());
    // The system loader given this bare name would search its own path and normally succeed, so a
    // failure shows that the name was tied to the scratch directory.
    EXPECT_FALSE(SharedLibrary::Load("libc.so.6").IsLoaded());
}

}  // namespace
}  // namespace korvina::platform
