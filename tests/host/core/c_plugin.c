/* A panel written in C: the contract header is all it needs. It logs what
 * it receives through the recorder's C entry point and, in Init, proves
 * that the services it copied can be called. */
#include <stdio.h>
#include <string.h>

#include "korvina/plugin.h"
#include "tests/support/recorder.h"

static HostServices services;

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    *kind = Panel;
    RecorderLog("c.GetDescription()");
    return "a panel in C";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* host) {
    char line[64];
    memcpy(&services, host, sizeof services);
    snprintf(line, sizeof line, "c.Init(%#x)", (unsigned)services.HostGetVersion());
    RecorderLog(line);
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL OnSetCurrentEcho(const char* name) {
    char line[1100];
    snprintf(line, sizeof line, "c.OnSetCurrentEcho(%s)", name ? name : "null");
    RecorderLog(line);
}

KORVINA_EXPORT void KORVINA_CALL OnMove(int result) {
    char line[64];
    snprintf(line, sizeof line, "c.OnMove(%d)", result);
    RecorderLog(line);
}

KORVINA_EXPORT void KORVINA_CALL Done(void) {
    RecorderLog("c.Done()");
}
