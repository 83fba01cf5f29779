// crashmailcfg: the areas of Debian's crashmail tosser, read from its
// crashmail.prefs. Pass-through areas are listed with no base, so that the
// list shows they keep no messages.
#include "plugins/crashmailcfg/crashmail_prefs.h"
#include "plugins/tosserareas/source_exports.h"

namespace {

korvina::tosser::TosserSource g_source({
    "crashmailcfg",
    "crashmail.prefs",
    korvina::crashmail::DefaultPrefsPath,
    korvina::crashmail::LoadPrefs,
    korvina::crashmail::DefaultRunDirectory,
});

}  // namespace

KORVINA_TOSSER_SOURCE_EXPORTS(g_source, "Read the areas of the crashmail tosser's crashmail.prefs.")
