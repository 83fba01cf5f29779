/* A plug-in that writes every call it gets as one line "<name> <call>" to
 * the file named by KORVINA_PREFS_TEST_LOG. Built several times with
 * different exports, so that the Plugin Manager can be tried on libraries
 * with and without a description and with and without Config. */
#include <stdio.h>
#include <stdlib.h>

#include "korvina/plugin.h"

static void Record(const char* call) {
    const char* path = getenv("KORVINA_PREFS_TEST_LOG");
    if (!path || !*path)
        return;
    FILE* log = fopen(path, "a");
    if (!log)
        return;
    fprintf(log, "%s %s\n", PLUGIN_NAME, call);
    fclose(log);
}

#ifdef PLUGIN_KIND
KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    *kind = PLUGIN_KIND;
    return PLUGIN_NAME " test plug-in";
}
#endif

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    (void)services;
    Record("Init");
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done(void) {
    Record("Done");
}

KORVINA_EXPORT void KORVINA_CALL OnRefresh(void) {
    Record("OnRefresh");
}

KORVINA_EXPORT void KORVINA_CALL OnSize(int cx, int cy) {
    char line[64];
    snprintf(line, sizeof line, "OnSize %d %d", cx, cy);
    Record(line);
}

#ifdef PLUGIN_CONFIG
KORVINA_EXPORT void KORVINA_CALL Config(void) {
    Record("Config");
}
#endif
