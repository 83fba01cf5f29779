// A point system of a size real ones reach, for the start-up benchmark:
// hundreds of JAM echo areas, a few of them huge, listed in a FastEcho
// configuration; and thousands of small areas listed twice over the same
// lower-case files, once with exact paths and once spelt in upper case as
// DOS and OS/2 tossers write them.
//
// Below the root directory:
//   tree/        drive D of the big system: fido/fe/fastecho.cfg and
//                fido/echo/<base>.{jhr,jdt,jdx,jlr}
//   many/        drive E: echo/<base>.* of the many small areas
//   many-exact/  a drive D whose fido/fe/fastecho.cfg names them e:\echo\a0001
//   many-upper/  a drive D whose fido/fe/fastecho.cfg names them E:\ECHO\A0001
//   empty/       a drive D whose fido/fe/fastecho.cfg lists no area
//   bigtree.txt  the sizes it was made with, so a second run can reuse it
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace korvina::bigtree {

struct Sizes {
    int bigAreas = 3;
    int bigMessages = 70000;
    // The big areas' header files grow from the first to the last, from
    // about this many bytes per message...
    int bigHeaderBytesFirst = 360;
    // ... to about this many (25 MB to 55 MB for 70,000 messages).
    int bigHeaderBytesLast = 790;
    int mediumAreas = 30;
    int mediumMessages = 5000;
    int areas = 300;  // in all; the rest are small
    int smallMin = 50;
    int smallMax = 1000;
    int headerBytes = 480;  // per message, in the areas that are not big
    int manyAreas = 3000;
    int manyMessages = 20;
    uint32_t seed = 1;

    // "key=value" lines, as bigtree.txt keeps them.
    std::string Describe() const;
    // Sets the size that `arg` names ("big-messages=70000", names as
    // korvina-bigtree --help lists them); false for anything else.
    bool Set(std::string_view arg);
};

struct Area {
    std::string tag;      // "RU.BIG.1"
    std::string base;     // file name of the base without extension, lower case
    int messages = 0;     // deleted ones included
    int headerBytes = 0;  // about this many bytes per message in the .jhr
};

// Whether message `number` (1, 2, ... in a base) is written deleted, as a
// tosser leaves one before the base is packed: one in every 97.
constexpr bool IsDeleted(int number) {
    return number % 97 == 0;
}
// How many of messages 1 to `messages` are deleted.
constexpr int DeletedAmong(int messages) {
    return messages / 97;
}

// The areas of the big system, biggest first, as Write makes them.
std::vector<Area> BigSystemAreas(const Sizes& sizes);

// Directories below the root, as laid out above.
inline constexpr char kTree[] = "tree";
inline constexpr char kMany[] = "many";
inline constexpr char kManyExact[] = "many-exact";
inline constexpr char kManyUpper[] = "many-upper";
inline constexpr char kEmpty[] = "empty";
inline constexpr char kEchoDirectory[] = "fido/echo";  // below tree/
inline constexpr char kFastEchoConfig[] = "fido/fe/fastecho.cfg";
inline constexpr char kStamp[] = "bigtree.txt";

// Whether `root` already holds a tree made with these sizes.
bool IsWritten(const std::string& root, const Sizes& sizes);

// Writes everything below `root` (made if missing). Progress lines go to
// `progress` when it is not null. False with a reason in `error` when a
// file cannot be written.
bool Write(const std::string& root, const Sizes& sizes, std::string& error,
           std::FILE* progress = nullptr);

// Appends `count` messages to the base at `basePath` (without extension) the
// way a tosser does: new headers and texts at the ends of the files, new
// index entries, and the fixed header's active count and modification
// counter raised. False when a file cannot be written.
bool AppendMessages(const std::string& basePath, int count, uint32_t seed);

}  // namespace korvina::bigtree
