// DOS paths on a POSIX file system.
//
// The system spells its paths the DOS way ("d:\fido\fe\fastecho.cfg",
// "plugins\areabase.dll"). Every file access goes through HostPath, which
// turns such a path into a host path:
//  - a backslash is a directory separator;
//  - "X:" at the start names drive X: the directory in the environment
//    variable KORVINA_DRIVE_X (upper-case letter), else ~/.korvina/drives/x/;
//  - a path that starts with "/" is a host path already;
//  - any other path is relative to the current directory;
//  - a component that does not exist as spelled matches the first directory
//    entry equal to it without regard to case; one that matches nothing keeps
//    its spelling, so a file being created keeps the name it was given.
//    A directory's names are read once and remembered until it changes
//    (dir_names.h), so a path spelt in another case costs about what the
//    exact spelling does.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace korvina::platform {

// The host path for a path as the system spells it. Never fails: a path that
// names nothing yet comes back with the unmatched components as spelled.
std::string HostPath(std::string_view path);

// The same, with what the path layer's own look at the whole host path saw
// (an lstat: a link is not followed), when it made one and found something
// there; `looked` tells whether `seen` holds it. A caller that needs the
// file's stat then needs no second look.
std::string HostPath(std::string_view path, struct stat& seen, bool& looked);

// For a caller about to use a file that must exist (opening it to read):
// HostPath's answer where a remembered directory gives it, else the path
// spelt exactly, not looked at (`unlooked` true). The exact spelling wins
// whenever it exists, so such a caller uses it as it is and asks HostPath
// only when the file system says there is nothing there (ENOENT, ENOTDIR):
// one look less for every path spelt as it is on disk.
std::string HostPathToTry(std::string_view path, bool& unlooked);

// The directory that drive `letter` stands for, without a trailing slash.
std::string DriveDirectory(char letter);

// Whether `path` starts with a drive letter and a colon ("d:", "D:\fido").
bool StartsWithDrive(std::string_view path);

// The directory of a path (everything before its last separator, "/" or "\"),
// and its last component.
std::string_view DirectoryPart(std::string_view path);
std::string_view FileNamePart(std::string_view path);

// The running executable's full host path.
std::string ExecutablePath();

// The process's current directory, and changing it (false on failure).
std::string CurrentDirectory();
bool SetCurrentDirectory(std::string_view path);

}  // namespace korvina::platform
