/* The contract seen by a C compiler: the header's own static assertions run
 * here, and the layout is reported so that the C++ side can compare it with
 * what it sees. */
#include <stddef.h>
#include <string.h>

#include "korvina/plugin.h"

#define FIELD(type, member) offsetof(type, member)

static const size_t layout[] = {
    sizeof(EchoInfo),
    FIELD(EchoInfo, path),
    FIELD(EchoInfo, description),
    FIELD(EchoInfo, reserved),
    sizeof(FtnAddress),
    sizeof(MessageRecord),
    FIELD(MessageRecord, fromName),
    FIELD(MessageRecord, to),
    FIELD(MessageRecord, toName),
    FIELD(MessageRecord, subject),
    FIELD(MessageRecord, text),
    sizeof(HostServices),
    FIELD(HostServices, hwndStatus),
    FIELD(HostServices, HostMove),
    FIELD(HostServices, HostAddMenuItem),
    FIELD(HostServices, HostGetAka),
    sizeof(PluginKind),
    sizeof(MessageInfo),
    FIELD(MessageInfo, written),
    FIELD(MessageInfo, msgid),
    FIELD(MessageInfo, charset),
    sizeof(AreaInfo),
    FIELD(AreaInfo, address),
    FIELD(AreaInfo, baseType),
    FIELD(HostServices, HostGetMessageInfo),
    FIELD(HostServices, HostWriteSetting),
    (size_t)KORVINA_EXPORT_COUNT,
    (size_t)KORVINA_EXPORT_1_2_COUNT,
};

/* The names of the exports, as C expands the list. */
#define NAME(export_name) #export_name,
static const char* const names[] = {KORVINA_FOR_EACH_EXPORT(NAME)
                                        KORVINA_FOR_EACH_EXPORT_1_2(NAME)};

const size_t* ContractLayoutInC(size_t* count) {
    *count = sizeof layout / sizeof layout[0];
    return layout;
}

const char* const* ContractExportNamesInC(size_t* count) {
    *count = sizeof names / sizeof names[0];
    return names;
}

/* A typed entry point of every kind of signature, assigned in C. */
static int KORVINA_CALL SaveInC(const MessageRecord* record, int mode) {
    return record != NULL && mode == 7;
}

int CallThroughCTypedef(void) {
    MsgBaseSaveMessageProc save = SaveInC;
    MessageRecord record;
    memset(&record, 0, sizeof record);
    return save(&record, 7);
}
