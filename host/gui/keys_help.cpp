/*
 * Builds the help text as one string, mixing keys written out here with names looked up in the
 * active key map during the call. Nothing is cached, so a text fetched before a mapping change
 * keeps the old names until it is built again.
 */
#include "host/gui/keys_help.h"

#include "host/prefs/keymap.h"

namespace korvina::gui {

namespace {

// The result is UTF-8, as toStdString gives it, so a key name outside ASCII takes more than one
// byte.
std::string Mapped(prefs::KeyAction action) {
    return prefs::KeyText(prefs::ActiveKeyMap().Key(action)).toStdString();
}

}  // namespace

std::string KeysHelpText() {
    using prefs::KeyAction;
    std::string t;
    t += "In the echo list\n";
    t += "  " + Mapped(KeyAction::EnterEcho) + " - enter the echo\n";
    t += "  U - next unread message, in the next area that has any\n";
    t += "  Ctrl+F - search every area; Ctrl+N - node look-up\n\n";
    t += "Reading an echo\n";
    t += "  " + Mapped(KeyAction::MoveNext) + ", " + Mapped(KeyAction::MovePrev) +
         " - next and previous message\n";
    t += "  " + Mapped(KeyAction::MoveFirst) + ", " + Mapped(KeyAction::MoveLast) +
         " - first and last message\n";
    t += "  Home, End - top and bottom of the text\n";
    // One entry over two lines: the second is indented by four spaces instead of two, so it
    // doesn't read as another key.
    t += "  Space - a page down, at the end the next message; after the last,\n"
         "    the first unread message of the next area that has any\n";
    t += "  U - next unread message, here or in the next area that has any\n";
    t += "  L - list of the messages (T in it: threads; Enter reads one)\n";
    t += "  Shift+L - the results of the last search again\n";
    t += "  P, A, T - the message answered, the next reply, the next thread\n";
    t += "  Ctrl+F - search this area or every area; Ctrl+N - node look-up\n";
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
    // Moving, entering and leaving are the actions that go through Mapped above; making another
    // key mappable means changing its line and this sentence together.
    t += "System > Preferences > Keyboard mapping changes the keys of moving,\n"
         "entering and leaving.";
    return t;
}

}  // namespace korvina::gui
