#include "plugins/areapanel/first_start.h"

#include "platform/codepage.h"
#include "platform/dospath.h"
#include "plugins/crashmailcfg/crashmail_prefs.h"
#include "plugins/fidoconfig/fido_config.h"

namespace korvina::areapanel {

namespace {

bool HasVersion12(const HostServices& services) {
    return services.HostGetVersion && services.HostGetVersion() >= KORVINA_VERSION_1_2;
}

// The file a source reads: the one kept in its settings, else its default.
std::string SourceFile(const HostServices& services, const char* section,
                       std::string (*fallback)()) {
    if (HasVersion12(services) && services.HostGetSetting) {
        const char* kept = services.HostGetSetting(section, "file", "");
        if (kept && *kept)
            return kept;
    }
    return fallback();
}

}  // namespace

bool NoAreaSourceFound(const HostServices& services) {
    const int count = services.HostGetEchoesNumber ? services.HostGetEchoesNumber() : 0;
    if (count > 0 && !(HasVersion12(services) && services.HostGetAreaInfo))
        return false;
    for (int i = 0; i < count; ++i) {
        AreaInfo info{};
        info.size = sizeof info;
        if (!services.HostGetAreaInfo(i, &info) || info.kind != KORVINA_AREA_NETMAIL)
            return false;
    }
    return true;
}

std::string NoConfigurationText(const HostServices& services) {
    const std::string fastecho = platform::HostPath("d:\\fido\\fe\\fastecho.cfg");
    const std::string crashmail = SourceFile(services, "crashmailcfg", crashmail::DefaultPrefsPath);
    const std::string fidoconfig = SourceFile(services, "fidoconfig", husky::DefaultConfigPath);
    // File names are bytes of the file system; shown as the ANSI text they are.
    return "No echo areas: no tosser configuration was found.\n"
           "Korvina looked for:\n"
           "  \u2022 crashmail's configuration at " +
           platform::AnsiToUtf8(crashmail) +
           "\n"
           "  \u2022 husky's fidoconfig at " +
           platform::AnsiToUtf8(fidoconfig) +
           "\n"
           "  \u2022 the FastEcho configuration at " +
           platform::AnsiToUtf8(fastecho) +
           " (d:\\fido\\fe\\fastecho.cfg)\n"
           "System \u2192 Plugin manager \u2192 Config of each source (crashmailcfg.dll, "
           "fidoconfig.dll) chooses its file.";
}

}  // namespace korvina::areapanel
