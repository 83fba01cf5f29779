// The panel's configuration dialog (resource 4000) and the font choices it
// records.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <string>

class QWidget;

namespace korvina::letterpad {

// A character format as the font chooser fills it in.
struct CharFormat {
    QString face;
    double height = 0;    // the chosen font's size in points
    uint32_t colour = 0;  // COLORREF; 0 is the kind's own colour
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

// The formats of the four kinds of line the view draws. A format with no
// face is the view's own font; a colour of 0 (black, unreadable on navy) is
// the kind's own colour.
struct TextFormats {
    CharFormat normal;  // message text
    CharFormat quoted;  // quoted lines
    CharFormat system;  // kludge lines, when shown
    CharFormat origin;  // tearline and origin line

    bool operator==(const TextFormats&) const = default;
};

// The font a format stands for, with `inUse` (the view's font) where it has
// no face of its own.
QFont FontOf(const CharFormat& format, const QFont& inUse);

// Runs the modal dialog. Each kind of line has a font button, which opens
// the font chooser on the font in use for that kind, and a colour button;
// a confirmed choice replaces that kind's format at once (Cancel of the
// dialog does not undo it). With `charsets`, a "Charsets" group offers the
// user's default ("userCharset") and the current area's ("areaCharset"),
// written back on OK. Returns the dialog's result.
//
// Controls by object name: "normalFont", "quotedFont", "systemFont",
// "originFont", the same with "Colour" for the colour buttons, and the
// samples "normalSample" ... "originSample".
int RunConfigDialog(QWidget* parent, TextFormats& formats, const QFont& inUse,
                    CharsetSettings* charsets = nullptr);

}  // namespace korvina::letterpad
