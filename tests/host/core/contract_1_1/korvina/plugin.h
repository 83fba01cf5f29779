/*
 * KEPT UNCHANGED: the contract header as it stood at version 1.1, for the
 * test plug-in that proves a 1.1 plug-in still loads and works. Never edit
 * it to follow include/korvina/plugin.h.
 *
 * The contract between the Korvina host and its plug-ins.
 *
 * Host and plug-ins are built separately and meet only in this header. It
 * compiles as C and as C++, so a plug-in may be written in either.
 *
 * Layout: natural alignment, no packing. The records keep the field order and
 * offsets of the original 32-bit contract; on LP64 only the pointers widen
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
 * Texts are zero-terminated 8-bit strings. Names, subjects and message texts
 * are in the OEM code page as stored in the message base; message text lines
 * end with a carriage return and kludge lines begin with the byte 0x01.
 */
#ifndef KORVINA_PLUGIN_H
#define KORVINA_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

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

/* The interface version that HostGetVersion reports. */
#define KORVINA_HOST_VERSION 0x01010001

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

/* Services: the host's side of the contract. */
typedef int(KORVINA_CALL* HostMoveProc)(int number, int how); /* how: 0 to number, 1 next, 2 prev */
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
typedef void(KORVINA_CALL* HostRefreshProc)(int flags); /* 1 areas, 2 map, 4 hooks, 8 panels */
typedef const char*(KORVINA_CALL* HostGetUserNameProc)(void);
typedef int(KORVINA_CALL* HostBeginCreateMessageProc)(void);
typedef int(KORVINA_CALL* HostGetVersionProc)(void);
typedef unsigned int(KORVINA_CALL* HostNewMessageIdProc)(void);
typedef int(KORVINA_CALL* HostGetAttrProc)(int a);
typedef int(KORVINA_CALL* HostSetAttrProc)(int a, int b);
typedef const char*(KORVINA_CALL* HostGetAkaProc)(int index);

/* Flags of HostRefresh. */
#define KORVINA_REFRESH_AREAS 1
#define KORVINA_REFRESH_MAP 2
#define KORVINA_REFRESH_HOOKS 4
#define KORVINA_REFRESH_PANELS 8

/* The window handles hold QWidget pointers: the main window, the client
 * widget (parent of every panel window) and the status bar. */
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
} HostServices;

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
KORVINA_STATIC_ASSERT(sizeof(HostServices) == KORVINA_SLOT(23), "HostServices size");

#endif /* KORVINA_PLUGIN_H */
