// fidoconfig: the areas of the husky tossers (hpt and its companions), read
// from their fidoconfig. Pass-through areas are listed with no base, so that
// the list shows they keep no messages.
#include "plugins/fidoconfig/fido_config.h"
#include "plugins/tosserareas/source_exports.h"

namespace {

// Relative paths of a fidoconfig are taken from the file's own directory.
korvina::tosser::TosserConfig LoadConfig(const std::string& path, const std::string&) {
    return korvina::husky::LoadFidoconfig(path);
}

korvina::tosser::TosserSource g_source({
    "fidoconfig",
    "fidoconfig",
    korvina::husky::DefaultConfigPath,
    LoadConfig,
    nullptr,
});

}  // namespace

KORVINA_TOSSER_SOURCE_EXPORTS(g_source, "Read the areas of the husky tossers' fidoconfig.")
