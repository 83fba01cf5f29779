// crashmail.prefs, the configuration of Debian's crashmail tosser, read for
// its areas, the sysop's name and the AKAs.
//
//   SYSOP "Name"
//   AKA 2:5020/1.0
//   AREA "TAG" <aka> [JAM|MSG "<path>"]      echomail; no base: pass-through
//   NETMAIL "TAG" <aka> MSG "<path>"
//   LOCALAREA "TAG" <aka> JAM "<path>"
//   DESCRIPTION "text"                        belongs to the area line above
//   GROUP <letter>, UNCONFIRMED               likewise
//
// Keywords are matched without regard to case; strings may be quoted with
// double quotes; a word that starts with ';' starts a comment. Areas named
// DEFAULT or DEFAULT_<groups> are templates for new areas and are not
// listed, nor are UNCONFIRMED ones (crashmail treats them as absent). The
// area tagged BAD is the bad-mail area. Relative paths are taken from the
// directory crashmail runs in.
#pragma once

#include <string>
#include <string_view>

#include "plugins/tosserareas/tosser_areas.h"

namespace korvina::crashmail {

// Parses the text of a prefs file; `fileName` names it in problems.
tosser::TosserConfig ParsePrefs(std::string_view text, std::string_view fileName,
                                std::string_view runDirectory);

// Reads and parses the file at a host path.
tosser::TosserConfig LoadPrefs(const std::string& path, const std::string& runDirectory);

// Where crashmail is taken to run when the user has not said: the directory
// of the file, or its parent when that directory is named "etc".
std::string DefaultRunDirectory(std::string_view prefsPath);

// The file crashmail itself reads by default: $CMCONFIGFILE, else
// ~/.crashmail/crashmail.prefs.
std::string DefaultPrefsPath();

}  // namespace korvina::crashmail
