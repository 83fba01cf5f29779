// husky's fidoconfig, the text configuration of hpt and its companions, read
// for its areas, the sysop's name and the addresses.
//
//   Sysop Ivan Petrov
//   Address 2:5020/1234.5           the first is the main address
//   Include /etc/fido/areas         read in place; relative: from this file's directory
//   CommentChar ;                   '#' by default; starts a comment at the
//                                   start of a line or after a blank, outside quotes
//   set BASE=/var/spool/fido        [BASE] is replaced by the value; an
//                                   environment variable serves when no set does
//   if "[module]"=="hpt" / ifdef NAME / ifndef NAME / elseif / else / endif
//   EchoAreaDefaults -b Jam -g A    options for the EchoArea lines after it; "off" ends them
//   EchoArea TAG <path>|Passthrough [-b Jam|Squish|Msg] [-a address] [-d "text"] [-g group] [links]
//   NetmailArea, LocalArea, BadArea, DupeArea likewise
//
// Keywords and variable names are matched without regard to case. A line
// with a back-quoted command is never run: it is skipped and reported. An
// Include cycle, a missing or unreadable file, a line longer than any real
// one and an area without a path are reported, and the rest still loads.
// A tree whose text, with each file counted as often as it is included and
// every variable replaced, comes to more than a budget (64 MB; the biggest
// real ones hold a few) is read up to there: the line where it ran out is
// reported and nothing after it is read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/tosserareas/tosser_areas.h"

namespace korvina::husky {

// Reads a file for the parser: its text, or nothing with the reason added to
// the problems.
using FileReader = std::function<std::optional<std::string>(const std::string& path,
                                                            std::vector<tosser::Problem>&)>;
// The value of an environment variable, or nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// What one tree may come to: far above any real configuration, low enough
// that one built to expand (variables that hold each other, a file included
// hundreds of times) cannot hold the reader back for minutes.
inline constexpr size_t kMaxTreeText = 64u << 20;

// `maxText` is the budget on the tree's text described above.
tosser::TosserConfig ParseFidoconfig(const std::string& path, const FileReader& read,
                                     const Environment& environment, size_t maxText = kMaxTreeText);

// Reads the real files at host paths, with the process's environment.
tosser::TosserConfig LoadFidoconfig(const std::string& path);

// $FIDOCONFIG, else /etc/fido/config.
std::string DefaultConfigPath();

}  // namespace korvina::husky
