// The panel's configuration dialog (resource 4000) and the font choices it
// records.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

class QWidget;

namespace korvina::letterpad {

// A character format as the font chooser fills it in.
struct CharFormat {
    QString face;
    double height = 0;    // the chosen font's size in points
    uint32_t colour = 0;  // COLORREF; the chooser offers none, so it stays black
    int weight = 0;       // 100..900, 400 normal, 700 bold
    bool bold = false;    // only for a weight of exactly 700
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const CharFormat&) const = default;
};

// The dialog's charset choices: the user's default, and the default of the
// area being read (none when `area` is empty; "" for no default of its own).
struct CharsetSettings {
    std::string area;
    std::string areaDefault;
    std::string userDefault;

    bool operator==(const CharsetSettings&) const = default;
};

// Runs the modal dialog. "Normal text" and "System text" open the font
// chooser and, when it is confirmed, replace `normal` or `system`; the other
// two buttons have no action yet. With `charsets`, a "Charsets" group
// offers the user's default ("userCharset") and the current area's
// ("areaCharset"), written back on OK. Returns the dialog's result.
int RunConfigDialog(QWidget* parent, CharFormat& normal, CharFormat& system,
                    CharsetSettings* charsets = nullptr);

}  // namespace korvina::letterpad
