#include "host/gui/keys_help.h"

#include "host/prefs/keymap.h"

namespace korvina::gui {

namespace {

std::string Mapped(prefs::KeyAction action) {
    return prefs::KeyText(prefs::ActiveKeyMap().Key(action)).toStdString();
}

}  // namespace

std::string KeysHelpText() {
    using prefs::KeyAction;
    std::string t;
    t += "In the echo list\n";
    t += "  " + Mapped(KeyAction::EnterEcho) + " - enter the echo\n\n";
    t += "Reading an echo\n";
    t += "  " + Mapped(KeyAction::MoveNext) + ", " + Mapped(KeyAction::MovePrev) +
         " - next and previous message\n";
    t += "  " + Mapped(KeyAction::MoveFirst) + ", " + Mapped(KeyAction::MoveLast) +
         " - first and last message\n";
    t += "  Home, End - top and bottom of the text\n";
    t += "  Space - a page down, at the end the next message\n";
    t += "  V - show or hide the kludge lines\n";
    t += "  C - charset of the message shown\n";
    t += "  Delete - delete the message, after asking\n";
    t += "  " + Mapped(KeyAction::LeaveEcho) + " - back to the echo list\n\n";
    t += "Writing (Plugins > Message editor)\n";
    t += "  Insert - new message in this area\n";
    t += "  R - reply in this area, quoting\n";
    t += "  N - reply by netmail, quoting\n";
    t += "  Ctrl+Enter - save the message\n";
    t += "  Escape - leave the editor (asks when something would be lost)\n";
    t += "  Tab - next field\n\n";
    t += "System > Preferences > Keyboard mapping changes the keys of moving,\n"
         "entering and leaving.";
    return t;
}

}  // namespace korvina::gui
