/* A panel built against the contract header as it stood at 1.1
 * (contract_1_1/korvina/plugin.h, kept unchanged): its services table is the
 * 23-slot one, and it knows nothing of the 1.2 records or exports. The host
 * of today must load it, hand it a table whose prefix it can copy, and
 * serve it as before. */
#include <stdio.h>
#include <string.h>

#include "korvina/plugin.h"
#include "tests/support/recorder.h"

#ifdef KORVINA_VERSION_1_2
#error "built against the current header instead of the 1.1 copy"
#endif
KORVINA_STATIC_ASSERT(sizeof(HostServices) == 23 * sizeof(void*), "the 1.1 services table");

static HostServices services;

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    *kind = Panel;
    return "a panel built against 1.1";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* host) {
    char line[128];
    memcpy(&services, host, sizeof services);
    snprintf(line, sizeof line, "v11.Init(version %#x, areas %d, user %s)",
             (unsigned)services.HostGetVersion(), services.HostGetEchoesNumber(),
             services.HostGetUserName());
    RecorderLog(line);
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL OnMove(int result) {
    char line[256];
    const MessageRecord* record = services.HostGetMessage(0, 1);
    const char* echo = services.HostGetCurrentEcho();
    snprintf(line, sizeof line, "v11.OnMove(%d, %s, %s, %d of %d)", result, echo ? echo : "null",
             record ? record->subject : "null", services.HostGetCurrentMessageNumber(NULL),
             services.HostGetTotalMessageNumber(NULL));
    RecorderLog(line);
}

KORVINA_EXPORT void KORVINA_CALL Done(void) {
    RecorderLog("v11.Done()");
}
