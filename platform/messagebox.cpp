/*
 * Passes a message box to the installed handler or, with none, prints it to standard error and
 * lets DefaultAnswer pick the answer from the button bits.
 */
#include "platform/messagebox.h"

#include <cstdio>

namespace korvina::platform {

namespace {
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

int DefaultAnswer(unsigned type) {
    // The low four bits choose the buttons: MB_YESNO | MB_ICONERROR is 0x14, masked to 4, so the
    // answer is IDNO.
    switch (type & 0xF) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        default:
            return IDCANCEL;
    }
}
}  // namespace

int MessageBox(void* owner, std::string_view text, std::string_view caption, unsigned type) {
    if (Handler())
        return Handler()(owner, std::string(text), std::string(caption), type);
    // A string_view need not end in a NUL, so the lengths are passed along.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    return DefaultAnswer(type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace korvina::platform
