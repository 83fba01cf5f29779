// The tossersetup plug-in: the echo areas of the FastEcho tosser's
// configuration file, read once at Init. Every area is reported, whatever
// its storage; the message bases decide which ones they can open.

#include <cstdio>
#include <cstring>

#include "korvina/plugin.h"
#include "plugins/tossersetup/fastecho_config.h"

namespace {

HostServices g_services;
korvina::fastecho::FastEchoConfig g_config;

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = AreaConfig;
    return "Read settings from the FastEcho's configuration file.";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    if (services)
        std::memcpy(&g_services, services, sizeof g_services);
    constexpr const char* kPath = "d:\\fido\\fe\\fastecho.cfg";
    g_config.Load(kPath);
    // Said once, at loading; the areas that are there are listed all the same.
    if (!g_config.Damage().empty())
        std::fprintf(stderr, "tossersetup: %s: %s\n", kPath, g_config.Damage().c_str());
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    g_config.Clear();
}

KORVINA_EXPORT int KORVINA_CALL CfgGetEchoesNumber() {
    return g_config.AreaCount();
}

KORVINA_EXPORT int KORVINA_CALL CfgGetEchoInfo(int index, EchoInfo* out) {
    return g_config.Fill(index, out) ? 1 : 0;
}

// The area table as this reader takes it holds no kind, address, charset
// or base type of its own: what it can say is that each entry is an echo
// area (the tosser keeps its netmail elsewhere).
KORVINA_EXPORT int KORVINA_CALL CfgGetAreaInfo(int index, AreaInfo* out) {
    if (!out || index < 0 || index >= g_config.AreaCount())
        return 0;
    AreaInfo info{};
    info.kind = KORVINA_AREA_ECHO;
    return KorvinaFillRecord(out, &info, sizeof info);
}

// Each export has exactly the type the host calls it through.
KORVINA_CHECK_TYPE(GetDescription)
KORVINA_CHECK_TYPE(Init)
KORVINA_CHECK_TYPE(Done)
KORVINA_CHECK_TYPE(CfgGetEchoesNumber)
KORVINA_CHECK_TYPE(CfgGetEchoInfo)
KORVINA_CHECK_TYPE(CfgGetAreaInfo)
