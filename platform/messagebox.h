// Message boxes, behind a seam.
//
// Without a handler a message box is written to standard error and answered
// with its most cautious answer (OK for an OK box, No or Cancel otherwise). The
// window program installs a toolkit handler; tests install one that answers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvina::platform {

enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    // The second button (No, Cancel) is the default one, which Enter presses.
    MB_DEFBUTTON2 = 0x100,
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

using MessageBoxHandler = std::function<int(void* owner, const std::string& text,
                                            const std::string& caption, unsigned type)>;

// Shows a message box owned by `owner` (a QWidget*, or null) and returns the
// button pressed.
int MessageBox(void* owner, std::string_view text, std::string_view caption, unsigned type);

// Installs `handler` (empty: the standard-error default) and returns the
// previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace korvina::platform
