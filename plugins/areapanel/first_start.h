// What the echo list says when no area source found its configuration: the
// files that were looked for, and where to choose one.
#pragma once

#include <string>

#include "korvina/plugin.h"

namespace korvina::areapanel {

// True when the host's areas hold nothing but netmail: no source found echo
// areas to list. A source that cannot say an area's kind (a 1.1 plug-in)
// counts as having found its configuration.
bool NoAreaSourceFound(const HostServices& services);

// The text, in UTF-8, naming the files as this host would look for them now.
std::string NoConfigurationText(const HostServices& services);

}  // namespace korvina::areapanel
