// Identifiers and texts of the main window's resources: the menu, the About
// box and the command numbers that plug-ins and the other host windows rely on.
#pragma once

namespace korvina::gui {

// The frame's title.
inline constexpr const char* kTitle = "Korvina";

enum CommandId : int {
    ID_PLUGIN_MANAGER = 32771,
    ID_PREFERENCES = 32773,
    ID_PLUGINS_EMPTY = 32782,  // the placeholder of the Plugins menu
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_KEYS = 57666,
    // Items that plug-ins add get identifiers from here on; only those up to
    // ID_LAST_PLUGIN_COMMAND are dispatched.
    ID_FIRST_PLUGIN_COMMAND = 50000,
    ID_LAST_PLUGIN_COMMAND = 51000,
};

// Positions of the top-level popups of menu 128.
inline constexpr int kSystemPopup = 0;
inline constexpr int kPluginsPopup = 1;
inline constexpr int kHelpPopup = 2;

// The About box's texts.
inline constexpr const char* kAboutCaption = "About Korvina";
inline constexpr const char* kAboutVersion = "Korvina Version 1.0 (light) alpha";
inline constexpr const char* kAboutSecret = "Press this button now";

}  // namespace korvina::gui
