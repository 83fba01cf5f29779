/*
 * The contract between the Korvina host and its plug-ins.
 *
 * Host and plug-ins are built separately and meet only in this header. It
 * compiles as C and as C++, so a plug-in may be written in either.
 *
 * Layout: natural alignment, no packing. The records keep the field order and
 * offsets of the 32-bit layout; on LP64 only the pointers widen
 * (the text pointer of MessageRecord moves from 476 to 480 behind 4 bytes of
 * padding, and every HostServices slot takes 8 bytes). Host and plug-ins of
 * one build always agree; the static assertions at the end pin it down.
 *
 * Ownership across the boundary:
 *  - HostServices belongs to the host for the whole run. A plug-in copies
 *    sizeof(HostServices) bytes in Init and calls through its copy.
 *  - An EchoInfo handed to a plug-in is a copy valid for that call only (or,
 *    from HostGetEchoInfoPtr, until the next HostGetEchoInfoPtr call).
 *  - A MessageRecord returned by MsgBaseGetMessage, and its text, belong to
 *    the message base plug-in and stay valid until the next call into it.
 *    Callers copy what they need at once and never free them.
 *  - Texts returned by GetDescription belong to the plug-in and stay valid at
 *    least until the next call into it. Texts returned by services belong to
 *    the host.
 *
 *  - MessageInfo and AreaInfo (contract 1.2) are always the caller's: the
 *    caller owns the record, sets its `size`, and the callee only writes
 *    into it during the call. No pointer crosses in either of them.
 *  - The text HostGetSetting returns belongs to the host and stays valid
 *    until the next HostGetSetting call.
 *
 * Texts are zero-terminated 8-bit strings. Names, subjects and message texts
 * are in the OEM code page as stored in the message base; message text lines
 * end with a carriage return and kludge lines begin with the byte 0x01.
 */
#ifndef KORVINA_PLUGIN_H
#define KORVINA_PLUGIN_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#ifdef __cplusplus
#include <type_traits>
#endif

/* The callee removes the arguments on 32-bit Windows; elsewhere there is
 * only one calling convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define KORVINA_CALL __stdcall
#else
#define KORVINA_CALL
#endif

/* Marks a plug-in's exported entry points: undecorated C names with default
 * visibility (plug-ins build with -fvisibility=hidden). */
#ifdef __cplusplus
#define KORVINA_EXTERN_C extern "C"
#else
#define KORVINA_EXTERN_C
#endif
#if defined(_WIN32)
#define KORVINA_EXPORT KORVINA_EXTERN_C __declspec(dllexport)
#else
#define KORVINA_EXPORT KORVINA_EXTERN_C __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The value a plug-in stores through GetDescription's argument. Any other
 * value leaves the plug-in loaded but in no group. */
typedef enum PluginKind {
    AreaConfig = 1,  /* supplies echo areas */
    MessageBase = 2, /* opens areas and reads their messages */
    Hook = 4,        /* follows the reader; may veto save and delete */
    Panel = 8        /* user interface inside the host's client window */
} PluginKind;

/* The interface versions. HostGetVersion reports KORVINA_HOST_VERSION; a
 * plug-in calls a 1.2 service only when it reports at least
 * KORVINA_VERSION_1_2 (an older host's table simply ends before them). */
#define KORVINA_VERSION_1_1 0x01010001
#define KORVINA_VERSION_1_2 0x01020000
#define KORVINA_HOST_VERSION KORVINA_VERSION_1_2

#define KORVINA_ECHO_FIELD 1024

/* One echo area. Its name is its identity everywhere; the host and the bases
 * compare names without regard to case. */
typedef struct EchoInfo {
    char name[KORVINA_ECHO_FIELD];        /* echo tag */
    char path[KORVINA_ECHO_FIELD];        /* JAM base name without extension, or a directory */
    char description[KORVINA_ECHO_FIELD]; /* free text */
    char reserved[40];                    /* used by nobody */
} EchoInfo;

/* A FidoNet address; written "%d:%d/%d.%d". */
typedef struct FtnAddress {
    uint16_t zone;
    uint16_t net;
    uint16_t node;
    uint16_t point;
} FtnAddress;

#define KORVINA_MSG_NAME 132

/* One message. Reserved bytes are zero when a base fills a fresh record. */
typedef struct MessageRecord {
    FtnAddress from;
    uint8_t reserved1[32];
    char fromName[KORVINA_MSG_NAME]; /* at most 131 characters */
    FtnAddress to;
    uint8_t reserved2[32];
    char toName[KORVINA_MSG_NAME];
    char subject[KORVINA_MSG_NAME];
    char* text; /* body and kludges, or null when the text was not asked for */
} MessageRecord;

/* ---- Contract 1.2 records ----------------------------------------------
 *
 * Each record starts with a 32-bit `size`. The caller zeroes the record, sets
 * `size` to sizeof the record as it knows it and passes it in; the callee
 * fills only the fields that lie wholly inside that size and stores in
 * `size` how many bytes it filled (the smaller of the two sizes). So a newer
 * caller talking to an older callee, or the other way round, each see only
 * what both know. A callee never writes past the caller's `size`. Every
 * field is 4-byte aligned, so the layout is the same on 32- and 64-bit
 * builds. Texts are zero-terminated and in the bytes the message base
 * holds (no code page conversion). */

/* Attribute bits of MessageInfo.attributes and of the `mode` of
 * HostSaveMessage/MsgBaseSaveMessage, with the JAM meanings for every base
 * (a *.msg base maps its attribute word onto them). */
#define KORVINA_MSG_LOCAL 0x00000001u
#define KORVINA_MSG_INTRANSIT 0x00000002u
#define KORVINA_MSG_PRIVATE 0x00000004u
#define KORVINA_MSG_READ 0x00000008u /* received by the addressee */
#define KORVINA_MSG_SENT 0x00000010u
#define KORVINA_MSG_KILLSENT 0x00000020u
#define KORVINA_MSG_ARCHIVESENT 0x00000040u
#define KORVINA_MSG_HOLD 0x00000080u
#define KORVINA_MSG_CRASH 0x00000100u
#define KORVINA_MSG_IMMEDIATE 0x00000200u
#define KORVINA_MSG_DIRECT 0x00000400u
#define KORVINA_MSG_GATE 0x00000800u
#define KORVINA_MSG_FILEREQUEST 0x00001000u
#define KORVINA_MSG_FILEATTACH 0x00002000u
#define KORVINA_MSG_TRUNCFILE 0x00004000u
#define KORVINA_MSG_KILLFILE 0x00008000u
#define KORVINA_MSG_RECEIPTREQ 0x00010000u
#define KORVINA_MSG_CONFIRMREQ 0x00020000u
#define KORVINA_MSG_ORPHAN 0x00040000u
#define KORVINA_MSG_ENCRYPT 0x00080000u
#define KORVINA_MSG_COMPRESS 0x00100000u
#define KORVINA_MSG_ESCAPED 0x00200000u
#define KORVINA_MSG_FPU 0x00400000u
#define KORVINA_MSG_TYPELOCAL 0x00800000u
#define KORVINA_MSG_TYPEECHO 0x01000000u
#define KORVINA_MSG_TYPENET 0x02000000u
#define KORVINA_MSG_NODISP 0x20000000u
#define KORVINA_MSG_LOCKED 0x40000000u
#define KORVINA_MSG_DELETED 0x80000000u

/* Bits of MessageInfo.flags: which of the optional facts the base knows. */
#define KORVINA_INFO_TZUTC 0x1u /* tzutc holds the writer's offset from UTC */

#define KORVINA_INFO_TEXT 128
#define KORVINA_INFO_CHARSET 64

/* What a message base knows about one message beyond MessageRecord.
 *
 * `number` is the base's own number for the message, the one users see
 * (the JAM message number; a *.msg directory's file number, "12.msg" is 12).
 * `position` and the reply links are in the numbering the base's entry
 * points and HostMove take: the 1-based place among the area's messages,
 * deleted ones left out, so `position` of `count` is "N of M".
 *
 * Dates are seconds since 1970 of the clock reading the writer saw, taken
 * as if it were UTC: the calendar fields as written, with no time zone
 * applied (JAM stores local time, *.msg a text). When KORVINA_INFO_TZUTC is
 * set, `tzutc` minutes east of UTC give the real instant: written - tzutc*60.
 * 0 is "unknown" (no date, or a date field that does not parse). */
typedef struct MessageInfo {
    uint32_t size;
    int32_t number;      /* the base's own number for it (JAM number, *.msg file number) */
    int32_t position;    /* what MsgBaseGetMessage and HostMove take: its 1-based place */
    int32_t count;       /* the area's messages, as MsgBaseGetTotalMessageNumber counts */
    uint32_t attributes; /* KORVINA_MSG_* */
    uint32_t flags;      /* KORVINA_INFO_* */
    uint32_t written;    /* when the writer wrote it */
    uint32_t arrived;    /* when it reached this system's base; 0 when the base keeps none */
    int32_t tzutc;       /* minutes east of UTC, valid with KORVINA_INFO_TZUTC */
    int32_t replyTo;     /* position of the message this one answers; 0 none */
    int32_t reply1st;    /* position of the first answer; 0 none */
    int32_t replyNext;   /* position of the next answer to the same message; 0 none */
    char msgid[KORVINA_INFO_TEXT];      /* MSGID text without the kludge name */
    char reply[KORVINA_INFO_TEXT];      /* REPLY text without the kludge name */
    char charset[KORVINA_INFO_CHARSET]; /* CHRS (CHARSET, CODEPAGE) value as written, "" none */
} MessageInfo;

/* For callees: copies a fully built record `full` of `fullSize` bytes into
 * the caller's `out` as far as the caller's size reaches, and stores the
 * size filled. 0 (nothing written) when the caller's size cannot even hold
 * the size field. */
static inline int KorvinaFillRecord(void* out, const void* full, uint32_t fullSize) {
    uint32_t wanted;
    if (out == NULL || full == NULL)
        return 0;
    memcpy(&wanted, out, sizeof wanted);
    if (wanted < sizeof wanted)
        return 0;
    if (wanted > fullSize)
        wanted = fullSize;
    memcpy((char*)out + sizeof wanted, (const char*)full + sizeof wanted, wanted - sizeof wanted);
    memcpy(out, &wanted, sizeof wanted);
    return 1;
}

/* Kinds of AreaInfo.kind. */
#define KORVINA_AREA_UNKNOWN 0
#define KORVINA_AREA_ECHO 1
#define KORVINA_AREA_NETMAIL 2
#define KORVINA_AREA_LOCAL 3
#define KORVINA_AREA_BAD 4
#define KORVINA_AREA_DUPE 5

#define KORVINA_AREA_BASETYPE 16

/* What an area configuration knows about one of its areas beyond EchoInfo.
 * Empty texts and a zero address mean the configuration names none. */
typedef struct AreaInfo {
    uint32_t size;
    int32_t kind;                         /* KORVINA_AREA_* */
    FtnAddress address;                   /* the area's own address (its AKA) */
    char charset[KORVINA_INFO_CHARSET];   /* default charset identifier, e.g. "CP866" */
    char baseType[KORVINA_AREA_BASETYPE]; /* "JAM", "MSG", "Squish", "Passthrough" */
} AreaInfo;

/* Services: the host's side of the contract. */
typedef int(KORVINA_CALL* HostMoveProc)(int number, int how); /* how: KORVINA_MOVE_... */
typedef int(KORVINA_CALL* HostDeleteMessageProc)(int number);
typedef int(KORVINA_CALL* HostGetEchoesNumberProc)(void);
typedef EchoInfo*(KORVINA_CALL* HostGetEchoInfoPtrProc)(int index);
typedef int(KORVINA_CALL* HostSetCurrentEchoProc)(const char* name);
typedef MessageRecord*(KORVINA_CALL* HostGetMessageProc)(int number, int withText);
typedef int(KORVINA_CALL* HostGetEchoInfoProc)(int index, EchoInfo* out);
typedef int(KORVINA_CALL* HostGetTotalMessageNumberProc)(const char* name);
typedef int(KORVINA_CALL* HostGetCurrentMessageNumberProc)(const char* name);
typedef const char*(KORVINA_CALL* HostGetCurrentEchoProc)(void);
typedef void(KORVINA_CALL* MenuHandlerProc)(void);
typedef void(KORVINA_CALL* HostAddMenuItemProc)(const char* popup, const char* item, int position,
                                                MenuHandlerProc handler);
typedef int(KORVINA_CALL* HostSaveMessageProc)(const MessageRecord* record, int mode);
typedef void(KORVINA_CALL* HostRefreshProc)(int flags); /* KORVINA_REFRESH_... */
typedef const char*(KORVINA_CALL* HostGetUserNameProc)(void);
typedef int(KORVINA_CALL* HostBeginCreateMessageProc)(void);
typedef int(KORVINA_CALL* HostGetVersionProc)(void);
typedef unsigned int(KORVINA_CALL* HostNewMessageIdProc)(void);
typedef int(KORVINA_CALL* HostGetAttrProc)(int a);
typedef int(KORVINA_CALL* HostSetAttrProc)(int a, int b);
typedef const char*(KORVINA_CALL* HostGetAkaProc)(int index);

/* Services added in 1.2 (see HostServices). */
typedef int(KORVINA_CALL* HostGetMessageInfoProc)(int number, MessageInfo* out);
typedef int(KORVINA_CALL* HostGetAreaInfoProc)(int index, AreaInfo* out);
typedef const char*(KORVINA_CALL* HostGetSettingProc)(const char* section, const char* key,
                                                      const char* fallback);
typedef int(KORVINA_CALL* HostWriteSettingProc)(const char* section, const char* key,
                                                const char* value);
typedef int(KORVINA_CALL* HostGetUnreadMessageNumberProc)(const char* name);
typedef int(KORVINA_CALL* HostReadEchoMessageProc)(const char* name, int number,
                                                   MessageRecord* record, MessageInfo* info,
                                                   char* text, int textSize);

/* Flags of HostRefresh: what to rebuild or refresh. */
#define KORVINA_REFRESH_AREAS 1  /* the area list */
#define KORVINA_REFRESH_MAP 2    /* which base serves which area */
#define KORVINA_REFRESH_HOOKS 4  /* OnRefresh to every hook */
#define KORVINA_REFRESH_PANELS 8 /* OnRefresh to every panel */
#define KORVINA_REFRESH_ALL 15

/* The `how` of HostMove and MsgBaseMove. */
#define KORVINA_MOVE_TO 0   /* to message `number` */
#define KORVINA_MOVE_NEXT 1 /* to the next message; `number` is not used */
#define KORVINA_MOVE_PREV 2 /* to the previous message; `number` is not used */

/* The `withText` of HostGetMessage and MsgBaseGetMessage. A base that keeps
 * where the user stopped counts the current message read when it is asked
 * for with KORVINA_TEXT_SHOWN (or any other value but the two below);
 * KORVINA_TEXT_UNSHOWN gives the text to a reader that does not show it (a
 * search), and the base counts nothing read. (1.2; a 1.1 base takes every
 * value but 0 as "with text".) */
#define KORVINA_TEXT_NONE 0
#define KORVINA_TEXT_SHOWN 1
#define KORVINA_TEXT_UNSHOWN 2

/* What HostMove returns besides the new current message number. Of these,
 * MsgBaseMove returns only KORVINA_MOVE_REFUSED; OnMove may be told
 * KORVINA_MOVE_NO_BASE but never KORVINA_MOVE_REFUSED. */
#define KORVINA_MOVE_REFUSED (-1)  /* the position is unchanged */
#define KORVINA_MOVE_CREATING (-2) /* a message is being created */
#define KORVINA_MOVE_NO_BASE (-3)  /* no message base serves the current area */

/* What HostSaveMessage and HostDeleteMessage return. */
#define KORVINA_SAVE_OK 0
#define KORVINA_SAVE_HOOK_VETO 1    /* a hook refused */
#define KORVINA_SAVE_PANEL_VETO 2   /* a panel refused */
#define KORVINA_SAVE_BASE_FAILED 3  /* the base lacks the entry point, or failed */
#define KORVINA_SAVE_NO_ECHO 4      /* no area is current */
#define KORVINA_SAVE_NOT_CREATING 5 /* HostSaveMessage: no message is being created */

/* What HostBeginCreateMessage returns. */
#define KORVINA_CREATE_OK 0
#define KORVINA_CREATE_NO_ECHO (-1)  /* no area is current */
#define KORVINA_CREATE_NO_TAKER (-2) /* no hook or panel takes part in creating */
#define KORVINA_CREATE_ALREADY (-3)  /* a message is being created already */

/* The window handles hold QWidget pointers: the main window, the client
 * widget (parent of every panel window) and the status bar.
 *
 * The 1.2 services at the end are there only when HostGetVersion reports
 * KORVINA_VERSION_1_2 or later:
 *  - HostGetMessageInfo(number, out): asks the current base through
 *    MsgBaseGetMessageInfo (number as for HostGetMessage). 1 when filled;
 *    0 with no current base, a base without the entry point, no such
 *    message, or a null/zero-sized record.
 *  - HostGetAreaInfo(index, out): area `index` of the host's area list (as
 *    HostGetEchoInfo counts), asked of the plug-in that supplied it through
 *    CfgGetAreaInfo. 1 when filled, 0 otherwise.
 *  - HostGetSetting(section, key, fallback): a value the plug-in kept in the
 *    host's settings file, or `fallback` when there is none. `section` is the
 *    plug-in's own name (its file name without ".dll", e.g. "letterpad");
 *    the host's own section "korvina" and names with '[', ']', '=' or line
 *    breaks are refused (fallback). Values are cut to 1023 bytes. The text
 *    belongs to the host and lives until the next HostGetSetting call.
 *  - HostWriteSetting(section, key, value): stores it, 1 when written. The
 *    file is replaced atomically, so a crash leaves the old or the new file.
 *    A line break in the value becomes a blank.
 *  - HostGetUnreadMessageNumber(name): of the named echo (null: the current
 *    one), as HostGetTotalMessageNumber asks it, the messages after the
 *    highest one the user has read, through MsgBaseGetUnreadMessageNumber;
 *    a base without that entry point is taken to have read up to its current
 *    message. -1 when no base serves the echo.
 *  - HostReadEchoMessage(name, number, record, info, text, textSize): message
 *    `number` (as HostGetMessage takes it) of the named echo, read the way
 *    HostGetTotalMessageNumber(name) asks, so that no hook or panel is told
 *    and the current echo stays. It copies the record into `record` (its
 *    text pointer set to `text`, or null), MessageInfo into `info` when not
 *    null (its `size` set by the caller), and the text, cut to textSize - 1
 *    bytes and zero-ended, into `text` when not null. Reading for a search
 *    is not showing: the base is asked with KORVINA_TEXT_UNSHOWN, so it
 *    counts nothing read.
 *    Returns the text's whole length (0 without text), -1 when there is no
 *    such message or no base serves the echo. */
typedef struct HostServices {
    void* hwndMain;
    void* hwndClient;
    void* hwndStatus;
    HostMoveProc HostMove;
    HostDeleteMessageProc HostDeleteMessage;
    HostGetEchoesNumberProc HostGetEchoesNumber;
    HostGetEchoInfoPtrProc HostGetEchoInfoPtr;
    HostSetCurrentEchoProc HostSetCurrentEcho;
    HostGetMessageProc HostGetMessage;
    HostGetEchoInfoProc HostGetEchoInfo;
    HostGetTotalMessageNumberProc HostGetTotalMessageNumber;
    HostGetCurrentMessageNumberProc HostGetCurrentMessageNumber;
    HostGetCurrentEchoProc HostGetCurrentEcho;
    HostAddMenuItemProc HostAddMenuItem;
    HostSaveMessageProc HostSaveMessage;
    HostRefreshProc HostRefresh;
    HostGetUserNameProc HostGetUserName;
    HostBeginCreateMessageProc HostBeginCreateMessage;
    HostGetVersionProc HostGetVersion;
    HostNewMessageIdProc HostNewMessageId;
    HostGetAttrProc HostGetAttr;
    HostSetAttrProc HostSetAttr;
    HostGetAkaProc HostGetAka;
    /* 1.2 */
    HostGetMessageInfoProc HostGetMessageInfo;
    HostGetAreaInfoProc HostGetAreaInfo;
    HostGetSettingProc HostGetSetting;
    HostWriteSettingProc HostWriteSetting;
    HostGetUnreadMessageNumberProc HostGetUnreadMessageNumber;
    HostReadEchoMessageProc HostReadEchoMessage;
} HostServices;

/* For plug-ins: copies the host's table into the plug-in's own. A 1.1 host's
 * table ends before the 1.2 services, so they are copied only when the host
 * reports 1.2 or later, and are null otherwise: a plug-in tests a 1.2
 * service for null before it calls it. */
static inline void KorvinaCopyServices(HostServices* out, const HostServices* host) {
    memset(out, 0, sizeof *out);
    if (host == NULL)
        return;
    memcpy(out, host, offsetof(HostServices, HostGetMessageInfo));
    if (host->HostGetVersion != NULL && host->HostGetVersion() >= KORVINA_VERSION_1_2)
        memcpy(out, host, sizeof *out);
}

/* Entry points: the plug-in's side. Every one is optional. */
typedef const char*(KORVINA_CALL* GetDescriptionProc)(int* kind);
typedef int(KORVINA_CALL* InitProc)(const HostServices* services);
typedef void(KORVINA_CALL* DoneProc)(void);
typedef void(KORVINA_CALL* OnSizeProc)(int cx, int cy);
typedef void(KORVINA_CALL* OnMoveProc)(int result);
typedef void(KORVINA_CALL* ConfigProc)(void);
typedef void(KORVINA_CALL* OnSetCurrentEchoProc)(const char* name);
typedef void(KORVINA_CALL* OnGetMessageProc)(const MessageRecord* record);
typedef void(KORVINA_CALL* OnBeginCreateMessageProc)(void);
typedef int(KORVINA_CALL* OnSaveMessageProc)(const MessageRecord* record);
typedef int(KORVINA_CALL* OnDeleteMessageProc)(int number);
typedef void(KORVINA_CALL* OnIdleProc)(int time);
typedef void(KORVINA_CALL* OnRefreshProc)(void);
typedef void(KORVINA_CALL* OnErrorProc)(void); /* reserved: never called */
typedef void(KORVINA_CALL* OnKeyPressedProc)(int key);
typedef int(KORVINA_CALL* CfgGetEchoesNumberProc)(void);
typedef int(KORVINA_CALL* CfgGetEchoInfoProc)(int index, EchoInfo* out);
typedef int(KORVINA_CALL* MsgBaseSetCurrentEchoProc)(const EchoInfo* echo);
typedef int(KORVINA_CALL* MsgBaseGetTotalMessageNumberProc)(void);
typedef int(KORVINA_CALL* MsgBaseGetCurrentMessageNumberProc)(void);
typedef MessageRecord*(KORVINA_CALL* MsgBaseGetMessageProc)(int number, int withText);
typedef int(KORVINA_CALL* MsgBaseMoveProc)(int number, int how);
typedef int(KORVINA_CALL* MsgBaseMovePrevProc)(void); /* reserved: never called */
typedef int(KORVINA_CALL* MsgBaseMoveNextProc)(void); /* reserved: never called */
typedef int(KORVINA_CALL* MsgBaseDeleteMessageProc)(int number);
typedef int(KORVINA_CALL* MsgBaseSaveMessageProc)(const MessageRecord* record, int mode);
typedef int(KORVINA_CALL* MsgBaseGetAttrProc)(int a);
typedef int(KORVINA_CALL* MsgBaseSetAttrProc)(int a, int b);

/* Entry points added in 1.2, looked up after the 28; a plug-in without them
 * takes no part. Both answer 1 when they filled the record (see the 1.2
 * records above for `size`), 0 for an index or number they do not have.
 *  - MsgBaseGetMessageInfo(number, out): number as for MsgBaseGetMessage
 *    (<= 0 the current message). Does not move.
 *  - CfgGetAreaInfo(index, out): index as for CfgGetEchoInfo.
 *  - MsgBaseGetUnreadMessageNumber(): of the current area, the messages
 *    after the highest one the user has read (all of them in an area never
 *    read, 0 in an empty one); -1 without a current area. */
typedef int(KORVINA_CALL* MsgBaseGetMessageInfoProc)(int number, MessageInfo* out);
typedef int(KORVINA_CALL* CfgGetAreaInfoProc)(int index, AreaInfo* out);
typedef int(KORVINA_CALL* MsgBaseGetUnreadMessageNumberProc)(void);

/* The 28 export names in the order the host looks them up and keeps them.
 * X(name) is expanded once per export; the procedure type is name##Proc. */
#define KORVINA_FOR_EACH_EXPORT(X)    \
    X(GetDescription)                 \
    X(Init)                           \
    X(Done)                           \
    X(OnSize)                         \
    X(OnMove)                         \
    X(Config)                         \
    X(OnSetCurrentEcho)               \
    X(OnGetMessage)                   \
    X(OnBeginCreateMessage)           \
    X(OnSaveMessage)                  \
    X(OnDeleteMessage)                \
    X(OnIdle)                         \
    X(OnRefresh)                      \
    X(OnError)                        \
    X(OnKeyPressed)                   \
    X(CfgGetEchoesNumber)             \
    X(CfgGetEchoInfo)                 \
    X(MsgBaseSetCurrentEcho)          \
    X(MsgBaseGetTotalMessageNumber)   \
    X(MsgBaseGetCurrentMessageNumber) \
    X(MsgBaseGetMessage)              \
    X(MsgBaseMove)                    \
    X(MsgBaseMovePrev)                \
    X(MsgBaseMoveNext)                \
    X(MsgBaseDeleteMessage)           \
    X(MsgBaseSaveMessage)             \
    X(MsgBaseGetAttr)                 \
    X(MsgBaseSetAttr)

#define KORVINA_EXPORT_COUNT 28

/* For a plug-in written in C++: KORVINA_CHECK_TYPE(Init), placed after the
 * definition of an export, fails the build unless the export has exactly the
 * type the host calls it through. */
#ifdef __cplusplus
#define KORVINA_CHECK_TYPE(name) \
    static_assert(std::is_same<decltype(&name), name##Proc>::value, #name " has the wrong type");
#endif

/* The optional 1.2 export names, looked up after the 28. */
#define KORVINA_FOR_EACH_EXPORT_1_2(X) \
    X(MsgBaseGetMessageInfo)           \
    X(CfgGetAreaInfo)                  \
    X(MsgBaseGetUnreadMessageNumber)

#define KORVINA_EXPORT_1_2_COUNT 3

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Layout checks. */
#ifdef __cplusplus
#define KORVINA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KORVINA_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define KORVINA_PTR ((size_t)sizeof(void*))

KORVINA_STATIC_ASSERT(sizeof(int) == 4, "int is 32 bits");
KORVINA_STATIC_ASSERT(sizeof(PluginKind) == 4, "PluginKind is an int");

KORVINA_STATIC_ASSERT(offsetof(EchoInfo, name) == 0, "EchoInfo.name");
KORVINA_STATIC_ASSERT(offsetof(EchoInfo, path) == 1024, "EchoInfo.path");
KORVINA_STATIC_ASSERT(offsetof(EchoInfo, description) == 2048, "EchoInfo.description");
KORVINA_STATIC_ASSERT(offsetof(EchoInfo, reserved) == 3072, "EchoInfo.reserved");
KORVINA_STATIC_ASSERT(sizeof(EchoInfo) == 3112, "EchoInfo size");

KORVINA_STATIC_ASSERT(sizeof(FtnAddress) == 8, "FtnAddress size");
KORVINA_STATIC_ASSERT(offsetof(FtnAddress, zone) == 0, "FtnAddress.zone");
KORVINA_STATIC_ASSERT(offsetof(FtnAddress, net) == 2, "FtnAddress.net");
KORVINA_STATIC_ASSERT(offsetof(FtnAddress, node) == 4, "FtnAddress.node");
KORVINA_STATIC_ASSERT(offsetof(FtnAddress, point) == 6, "FtnAddress.point");

KORVINA_STATIC_ASSERT(offsetof(MessageRecord, from) == 0, "MessageRecord.from");
KORVINA_STATIC_ASSERT(offsetof(MessageRecord, reserved1) == 8, "MessageRecord.reserved1");
KORVINA_STATIC_ASSERT(offsetof(MessageRecord, fromName) == 40, "MessageRecord.fromName");
KORVINA_STATIC_ASSERT(offsetof(MessageRecord, to) == 172, "MessageRecord.to");
KORVINA_STATIC_ASSERT(offsetof(MessageRecord, reserved2) == 180, "MessageRecord.reserved2");
KORVINA_STATIC_ASSERT(offsetof(MessageRecord, toName) == 212, "MessageRecord.toName");
KORVINA_STATIC_ASSERT(offsetof(MessageRecord, subject) == 344, "MessageRecord.subject");
KORVINA_STATIC_ASSERT(offsetof(MessageRecord, text) == (KORVINA_PTR == 4 ? 476 : 480),
                      "MessageRecord.text");
KORVINA_STATIC_ASSERT(sizeof(MessageRecord) == (KORVINA_PTR == 4 ? 480 : 488),
                      "MessageRecord size");

#define KORVINA_SLOT(n) ((size_t)(n)*KORVINA_PTR)
KORVINA_STATIC_ASSERT(offsetof(HostServices, hwndMain) == KORVINA_SLOT(0), "hwndMain");
KORVINA_STATIC_ASSERT(offsetof(HostServices, hwndClient) == KORVINA_SLOT(1), "hwndClient");
KORVINA_STATIC_ASSERT(offsetof(HostServices, hwndStatus) == KORVINA_SLOT(2), "hwndStatus");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostMove) == KORVINA_SLOT(3), "HostMove");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostDeleteMessage) == KORVINA_SLOT(4),
                      "HostDeleteMessage");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetEchoesNumber) == KORVINA_SLOT(5),
                      "HostGetEchoesNumber");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetEchoInfoPtr) == KORVINA_SLOT(6),
                      "HostGetEchoInfoPtr");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostSetCurrentEcho) == KORVINA_SLOT(7),
                      "HostSetCurrentEcho");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetMessage) == KORVINA_SLOT(8), "HostGetMessage");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetEchoInfo) == KORVINA_SLOT(9),
                      "HostGetEchoInfo");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetTotalMessageNumber) == KORVINA_SLOT(10),
                      "HostGetTotalMessageNumber");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetCurrentMessageNumber) == KORVINA_SLOT(11),
                      "HostGetCurrentMessageNumber");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetCurrentEcho) == KORVINA_SLOT(12),
                      "HostGetCurrentEcho");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostAddMenuItem) == KORVINA_SLOT(13),
                      "HostAddMenuItem");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostSaveMessage) == KORVINA_SLOT(14),
                      "HostSaveMessage");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostRefresh) == KORVINA_SLOT(15), "HostRefresh");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetUserName) == KORVINA_SLOT(16),
                      "HostGetUserName");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostBeginCreateMessage) == KORVINA_SLOT(17),
                      "HostBeginCreateMessage");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetVersion) == KORVINA_SLOT(18), "HostGetVersion");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostNewMessageId) == KORVINA_SLOT(19),
                      "HostNewMessageId");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetAttr) == KORVINA_SLOT(20), "HostGetAttr");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostSetAttr) == KORVINA_SLOT(21), "HostSetAttr");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetAka) == KORVINA_SLOT(22), "HostGetAka");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetMessageInfo) == KORVINA_SLOT(23),
                      "HostGetMessageInfo");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetAreaInfo) == KORVINA_SLOT(24),
                      "HostGetAreaInfo");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetSetting) == KORVINA_SLOT(25), "HostGetSetting");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostWriteSetting) == KORVINA_SLOT(26),
                      "HostWriteSetting");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostGetUnreadMessageNumber) == KORVINA_SLOT(27),
                      "HostGetUnreadMessageNumber");
KORVINA_STATIC_ASSERT(offsetof(HostServices, HostReadEchoMessage) == KORVINA_SLOT(28),
                      "HostReadEchoMessage");
KORVINA_STATIC_ASSERT(sizeof(HostServices) == KORVINA_SLOT(29), "HostServices size");

/* 1.2 records: the same on every build. */
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, size) == 0, "MessageInfo.size");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, number) == 4, "MessageInfo.number");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, position) == 8, "MessageInfo.position");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, count) == 12, "MessageInfo.count");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, attributes) == 16, "MessageInfo.attributes");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, flags) == 20, "MessageInfo.flags");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, written) == 24, "MessageInfo.written");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, arrived) == 28, "MessageInfo.arrived");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, tzutc) == 32, "MessageInfo.tzutc");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, replyTo) == 36, "MessageInfo.replyTo");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, reply1st) == 40, "MessageInfo.reply1st");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, replyNext) == 44, "MessageInfo.replyNext");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, msgid) == 48, "MessageInfo.msgid");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, reply) == 176, "MessageInfo.reply");
KORVINA_STATIC_ASSERT(offsetof(MessageInfo, charset) == 304, "MessageInfo.charset");
KORVINA_STATIC_ASSERT(sizeof(MessageInfo) == 368, "MessageInfo size");

KORVINA_STATIC_ASSERT(offsetof(AreaInfo, size) == 0, "AreaInfo.size");
KORVINA_STATIC_ASSERT(offsetof(AreaInfo, kind) == 4, "AreaInfo.kind");
KORVINA_STATIC_ASSERT(offsetof(AreaInfo, address) == 8, "AreaInfo.address");
KORVINA_STATIC_ASSERT(offsetof(AreaInfo, charset) == 16, "AreaInfo.charset");
KORVINA_STATIC_ASSERT(offsetof(AreaInfo, baseType) == 80, "AreaInfo.baseType");
KORVINA_STATIC_ASSERT(sizeof(AreaInfo) == 96, "AreaInfo size");

#endif /* KORVINA_PLUGIN_H */
