// Case-insensitive look-up of names in host directories, remembered per
// directory.
//
// A configuration written on DOS or OS/2 spells its paths in upper case over
// lower-case files, and every component of every such path would otherwise
// read its whole directory again. The names of a directory are read once and
// kept with what identifies that state of the directory (device, inode,
// modification and change times); each look-up checks those with one stat and
// reads the directory again only when one of them moved, so a file created,
// renamed or removed, or a directory replaced, is seen at the next look-up.
//
// A listing read in the same moment the directory was last changed cannot
// be trusted: another change within the file system's time granularity would
// leave the times as they were. Such a listing is used once and read again
// at the next look-up, until the directory has been still for a while.
//
// Safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace korvina::platform {

// The first entry of host directory `dir` (in the order the directory lists
// them) that equals `name` without regard to ASCII case; false when none
// does or the directory cannot be read. An empty `dir` is the current
// directory.
bool FindNameNoCase(const std::string& dir, std::string_view name, std::string& found);

// Answers from a remembered listing that is still current: Found with the
// entry spelt exactly as `name` when there is one, else the first equal to
// it without regard to case; Missing when none is; Unknown when no such
// listing is at hand (the caller then asks the file system). Costs one stat,
// and never reads a directory.
enum class KnownName { Found, Missing, Unknown };
KnownName FindKnownName(const std::string& dir, std::string_view name, std::string& found);

// How many times a directory's names have been read for FindNameNoCase since
// the process started, for tests and benchmarks of the cache.
long DirectoryNameReads();

// Forgets every remembered directory.
void ForgetDirectoryNames();

}  // namespace korvina::platform
