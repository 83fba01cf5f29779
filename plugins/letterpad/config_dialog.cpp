/*
 * Builds and runs the modal configuration dialog. A single loop makes the font button, colour
 * button and sample of each text kind, and the click handlers write straight into the caller's
 * formats, then redraw the sample, so those choices stand even if the dialog is cancelled. The
 * charset boxes work the other way: they are filled from the caller's settings and read back only
 * after OK. FontOf turns a stored format into a usable font here and in the view.
 */
#include "plugins/letterpad/config_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"
#include "plugins/letterpad/charset.h"
#include "plugins/letterpad/view_lines.h"

namespace korvina::letterpad {

namespace {

struct Kind {
    const char* name;   // object-name stem
    const char* label;  // the button's text
    // A pointer to member lets one loop reach the right format inside whichever TextFormats the
    // caller passes.
    CharFormat TextFormats::*format;
    // Used wherever the stored colour is 0, both in the sample and as the colour chooser's
    // starting point.
    uint32_t ownColour;
};

constexpr Kind kKinds[] = {
    {"normal", "Normal text", &TextFormats::normal, kNormalColour},
    {"quoted", "Quoted text", &TextFormats::quoted, kQuoteColour},
    {"system", "System text", &TextFormats::system, kKludgeColour},
    {"origin", "Origin and tagline text", &TextFormats::origin, kTearlineColour},
};

// Leaves the colour alone, so choosing a new font keeps a colour chosen earlier. Qt reports a
// point size of -1 for a font sized in pixels; FontOf ignores any height that is not above 0.
void TakeFont(CharFormat& format, const QFont& font) {
    format.face = font.family();
    format.height = font.pointSizeF();
    format.weight = font.weight();
    format.bold = font.weight() == 700;
    format.italic = font.italic();
    format.underline = font.underline();
    format.strikeOut = font.strikeOut();
}

// Shows a kind's font and colour as the view will draw them.
void ShowSample(QLabel& sample, const CharFormat& format, uint32_t ownColour, const QFont& inUse) {
    // Samples use the same FontOf fallback as the view, so a kind with no face shows the view's
    // own font and its real name and size.
    const QFont font = FontOf(format, inUse);
    sample.setFont(font);
    sample.setText(QStringLiteral("%1, %2 pt").arg(font.family()).arg(font.pointSizeF()));
    QPalette palette = sample.palette();
    palette.setColor(QPalette::Window, platform::FromColorRef(kBackgroundColour));
    palette.setColor(QPalette::WindowText,
                     platform::FromColorRef(format.colour != 0 ? format.colour : ownColour));
    sample.setPalette(palette);
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter on a focused one
    // would then open a chooser instead of going to the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

// Each entry carries its identifier as item data, which is what the caller reads back. With
// `noneText` the list starts with an entry whose data is empty; without it there is no way to
// choose "none".
QComboBox* AddCharsetRow(QWidget& parent, const char* name, const std::string& current,
                         const char* noneText) {
    auto* combo = new QComboBox(&parent);
    combo->setObjectName(QString::fromLatin1(name));
    if (noneText)
        combo->addItem(QString::fromLatin1(noneText), QString());
    for (const std::string& id : ChoosableCharsets())
        combo->addItem(QString::fromStdString(id), QString::fromStdString(id));
    // Only the first word counts, in capitals, so "cp866 2" is looked up as "CP866".
    const QString wanted = QString::fromStdString(current).section(u' ', 0, 0).toUpper();
    int at = combo->findData(wanted);
    if (at < 0 && !wanted.isEmpty()) {
        // A name typed into the settings file by hand stays choosable.
        combo->addItem(wanted, wanted);
        at = combo->count() - 1;
    }
    // When nothing matches, which after the step above can only be an empty name, the first entry
    // is selected.
    combo->setCurrentIndex(at < 0 ? 0 : at);
    return combo;
}

}  // namespace

// Without a face the other fields are ignored and `inUse` is returned whole. With one, a height or
// weight of 0 keeps Qt's default for that face. Boldness comes from `weight`; `bold` is not read
// here.
QFont FontOf(const CharFormat& format, const QFont& inUse) {
    if (format.face.isEmpty())
        return inUse;
    QFont font(format.face);
    if (format.height > 0)
        font.setPointSizeF(format.height);
    if (format.weight > 0)
        font.setWeight(QFont::Weight(format.weight));
    font.setItalic(format.italic);
    font.setUnderline(format.underline);
    font.setStrikeOut(format.strikeOut);
    return font;
}

// The click handlers hold references to `formats` and `inUse`, so both must outlive the modal run.
// That holds because the dialog is a local that ends with this function.
int RunConfigDialog(QWidget* parent, TextFormats& formats, const QFont& inUse,
                    CharsetSettings* charsets) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("letterpadConfig"));
    dialog.setWindowTitle(QStringLiteral("Configuration"));
    auto* layout = new QVBoxLayout(&dialog);

    auto* fonts = new QGroupBox(QStringLiteral("Fonts and colours"), &dialog);
    auto* grid = new QGridLayout(fonts);
    int row = 0;
    for (const Kind& kind : kKinds) {
        const QString stem = QString::fromLatin1(kind.name);
        QPushButton* font = MakeButton(fonts, stem + "Font", QString::fromLatin1(kind.label));
        QPushButton* colour = MakeButton(fonts, stem + "Colour", QStringLiteral("Colour..."));
        auto* sample = new QLabel(fonts);
        sample->setObjectName(stem + "Sample");
        sample->setAutoFillBackground(true);
        // Reserves about 28 letters' width: with an 8-pixel "x" the sample is at least 224 pixels
        // wide.
        sample->setMinimumWidth(sample->fontMetrics().horizontalAdvance('x') * 28);
        ShowSample(*sample, formats.*kind.format, kind.ownColour, inUse);
        grid->addWidget(font, row, 0);
        grid->addWidget(colour, row, 1);
        grid->addWidget(sample, row, 2);
        ++row;

        // Refers to the caller's own format, not a copy, which is why a confirmed choice takes
        // hold without waiting for OK.
        CharFormat& format = formats.*kind.format;
        const uint32_t own = kind.ownColour;
        QObject::connect(font, &QPushButton::clicked, &dialog,
                         [&format, sample, own, &inUse, &dialog] {
                             // The chooser edits a local font, so a cancelled choice leaves the
                             // stored format as it was.
                             QFont chosen = FontOf(format, inUse);
                             if (!platform::ChooseFont(chosen, &dialog))
                                 return;
                             TakeFont(format, chosen);
                             ShowSample(*sample, format, own, inUse);
                         });
        QObject::connect(
            colour, &QPushButton::clicked, &dialog, [&format, sample, own, &inUse, &dialog] {
                // Opens on the colour actually drawn: a quoted format storing 0 starts from
                // kQuoteColour rather than black.
                QColor chosen = platform::FromColorRef(format.colour != 0 ? format.colour : own);
                if (!platform::ChooseColour(chosen, &dialog))
                    return;
                // A colour needs a format with a face to be kept: the font in use.
                if (format.face.isEmpty())
                    TakeFont(format, inUse);
                // Black would vanish on navy; it stands for the kind's own colour.
                format.colour = platform::Rgb(chosen.red(), chosen.green(), chosen.blue());
                ShowSample(*sample, format, own, inUse);
            });
    }
    layout->addWidget(fonts);

    // These stay null when the caller passes no charset settings; the read-back below tests
    // `charsets` before touching them.
    QComboBox* userCharset = nullptr;
    QComboBox* areaCharset = nullptr;
    if (charsets) {
        auto* box = new QGroupBox(QStringLiteral("Charsets"), &dialog);
        auto* form = new QFormLayout(box);
        userCharset = AddCharsetRow(*box, "userCharset", charsets->userDefault, nullptr);
        form->addRow(QStringLiteral("Your default"), userCharset);
        areaCharset = AddCharsetRow(*box, "areaCharset", charsets->areaDefault, "(as configured)");
        form->addRow(charsets->area.empty() ? QStringLiteral("No area open")
                                            : QString::fromStdString(charsets->area),
                     areaCharset);
        // With no area open the row remains visible but cannot be changed, and its value is not
        // written back either.
        areaCharset->setEnabled(!charsets->area.empty());
        layout->addWidget(box);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    const int result = platform::ExecModal(dialog);
    // The boxes belong to `dialog`, which is still alive here, so they can be read after it has
    // closed. Choosing "(as configured)" yields an empty string, meaning the area has no default
    // of its own.
    if (charsets && result == QDialog::Accepted) {
        charsets->userDefault = userCharset->currentData().toString().toStdString();
        if (!charsets->area.empty())
            charsets->areaDefault = areaCharset->currentData().toString().toStdString();
    }
    return result;
}

}  // namespace korvina::letterpad
