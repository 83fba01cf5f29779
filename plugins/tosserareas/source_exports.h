// The exports of an area source plug-in built on TosserSource: one line in
// the plug-in's file makes them all, so that every source answers the host
// the same way.
#pragma once

#include <korvina/plugin.h>

#include <QApplication>

#include "plugins/tosserareas/config_file_dialog.h"
#include "plugins/tosserareas/tosser_source.h"

// `source` is the plug-in's TosserSource, `description` its text for the
// Plugin Manager.
#define KORVINA_TOSSER_SOURCE_EXPORTS(source, description)                     \
    KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {        \
        if (kind)                                                              \
            *kind = AreaConfig;                                                \
        return description;                                                    \
    }                                                                          \
    KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {       \
        source.Init(services);                                                 \
        return 1;                                                              \
    }                                                                          \
    KORVINA_EXPORT void KORVINA_CALL Done() {                                  \
        source.Done();                                                         \
    }                                                                          \
    /* A dialog needs the application object; without one there is             \
       nothing to show it with. */                                             \
    KORVINA_EXPORT void KORVINA_CALL Config() {                                \
        if (QApplication::instance())                                          \
            korvina::tosser::EditSource(source);                               \
    }                                                                          \
    KORVINA_EXPORT void KORVINA_CALL OnIdle(int time) {                        \
        source.Idle(time);                                                     \
    }                                                                          \
    KORVINA_EXPORT int KORVINA_CALL CfgGetEchoesNumber() {                     \
        return source.Count();                                                 \
    }                                                                          \
    KORVINA_EXPORT int KORVINA_CALL CfgGetEchoInfo(int index, EchoInfo* out) { \
        return source.Fill(index, out) ? 1 : 0;                                \
    }                                                                          \
    KORVINA_EXPORT int KORVINA_CALL CfgGetAreaInfo(int index, AreaInfo* out) { \
        return source.FillInfo(index, out) ? 1 : 0;                            \
    }                                                                          \
    KORVINA_CHECK_TYPE(GetDescription)                                         \
    KORVINA_CHECK_TYPE(Init)                                                   \
    KORVINA_CHECK_TYPE(Done)                                                   \
    KORVINA_CHECK_TYPE(Config)                                                 \
    KORVINA_CHECK_TYPE(OnIdle)                                                 \
    KORVINA_CHECK_TYPE(CfgGetEchoesNumber)                                     \
    KORVINA_CHECK_TYPE(CfgGetEchoInfo)                                         \
    KORVINA_CHECK_TYPE(CfgGetAreaInfo)
