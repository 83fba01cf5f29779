/* A hook that takes part in message creation and does nothing else, so
 * that a test can create messages through the host without any window. */
#include "korvina/plugin.h"

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = Hook;
    return "Takes part in creating messages";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    (void)services;
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL OnBeginCreateMessage(void) {}
