// What the nodelist tests share: a scratch directory that drive F points at,
// file helpers, and a message-box seam that records instead of showing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace korvina::testing {

// Gives each nodelist test a fresh directory that stands in for drive F, so a path such as
// f:\nodelist.ndl lands beside the files the test wrote. SetUp makes the directory, points the
// drive at it and installs a message-box handler that records each box in messages_ and answers
// IDOK, so no test waits for a click. Tests put input there with Write and compare bytes through
// Listing or Read. TearDown drops the overrides before it deletes the directory.
struct ShownMessage {
    std::string text;
    std::string caption;
    unsigned type;
};

class NodelistTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = korvina::fixtures::MakeScratchDirectory("nodelist-");
        ASSERT_FALSE(dir_.empty());
        drive_.emplace("KORVINA_DRIVE_F", dir_.c_str());
        boxes_.emplace(
            platform::SetMessageBoxHandler,
            [this](void*, const std::string& text, const std::string& caption, unsigned type) {
                messages_.push_back({text, caption, type});
                return platform::IDOK;
            });
    }
    void TearDown() override {
        boxes_.reset();
        drive_.reset();
        std::error_code ignored;
        // Owner rights are added back first, since a directory left read-only by a test could not
        // be emptied. Errors go to `ignored`, so cleanup does not throw.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }

    // A host path inside the scratch directory.
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::string Read(const std::string& path) {
        // A file that cannot be opened reads as an empty string; ListingExists tells a missing
        // listing from an empty one.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The listing the compiler writes by default, "f:\nodelist.ndl".
    std::string Listing() const { return Read(Path("nodelist.ndl")); }
    bool ListingExists() const { return std::filesystem::exists(Path("nodelist.ndl")); }

    std::string dir_;
    std::vector<ShownMessage> messages_;
    std::optional<korvina::fixtures::ScopedEnv> drive_;
    std::optional<korvina::fixtures::ScopedHandler<platform::MessageBoxHandler>> boxes_;
};

}  // namespace korvina::testing
