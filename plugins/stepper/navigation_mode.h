#pragma once

namespace korvina::stepper {

// When the navigation window shows. The values are the order of the
// configuration dialog's choices.
enum class NavigationMode {
    AlwaysVisible = 0,
    Disabled = 1,
    MailReadOnly = 2,  // only while an echo is open
};

}  // namespace korvina::stepper
