#include "plugins/letterpad/config_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"
#include "plugins/letterpad/charset.h"

namespace korvina::letterpad {

namespace {

// The dialog template's control ids, kept as object names so that the
// buttons can be found the way the template names them.
constexpr int kNormalTextId = 4000;
constexpr int kQuotedTextId = 4001;
constexpr int kSystemTextId = 4002;
constexpr int kOriginTextId = 4003;

QPushButton* AddButton(QDialog& dialog, const platform::DialogUnits& units, int id,
                       const char* text, int x, int y, int width, int height) {
    auto* button = new QPushButton(QString::fromLatin1(text), &dialog);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    button->setAutoDefault(false);
    platform::PlaceInDialogUnits(button, units, x, y, width, height);
    return button;
}

void ChooseInto(CharFormat& format, QWidget* parent) {
    QFont font;
    if (!platform::ChooseFont(font, parent))
        return;
    format.face = font.family();
    format.height = font.pointSizeF();
    format.weight = font.weight();
    format.bold = font.weight() == 700;
    format.italic = font.italic();
    format.underline = font.underline();
    format.strikeOut = font.strikeOut();
}

QComboBox* AddCharsetRow(QDialog& dialog, const platform::DialogUnits& units, const char* name,
                         const QString& label, int y, const std::string& current,
                         const char* noneText) {
    auto* caption = new QLabel(label, &dialog);
    platform::PlaceInDialogUnits(caption, units, 100, y + 2, 75, 10);
    auto* combo = new QComboBox(&dialog);
    combo->setObjectName(QString::fromLatin1(name));
    if (noneText)
        combo->addItem(QString::fromLatin1(noneText), QString());
    for (const std::string& id : ChoosableCharsets())
        combo->addItem(QString::fromStdString(id), QString::fromStdString(id));
    const QString wanted = QString::fromStdString(current).section(u' ', 0, 0).toUpper();
    int at = combo->findData(wanted);
    if (at < 0 && !wanted.isEmpty()) {
        // A name typed into the settings file by hand stays choosable.
        combo->addItem(wanted, wanted);
        at = combo->count() - 1;
    }
    combo->setCurrentIndex(at < 0 ? 0 : at);
    platform::PlaceInDialogUnits(combo, units, 180, y, 110, 12);
    return combo;
}

}  // namespace

int RunConfigDialog(QWidget* parent, CharFormat& normal, CharFormat& system,
                    CharsetSettings* charsets) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("letterpadConfig"));
    dialog.setWindowTitle(QStringLiteral("Configuration"));
    dialog.setFont(platform::DialogFont());
    const platform::DialogUnits units(dialog.font());
    dialog.setFixedSize(units.Size(304, 200));

    auto* group = new QGroupBox(QStringLiteral("Select font for"), &dialog);
    platform::PlaceInDialogUnits(group, units, 5, 5, 85, 90);

    QPushButton* ok = AddButton(dialog, units, 1, "OK", 245, 160, 50, 14);
    ok->setDefault(true);
    QPushButton* cancel = AddButton(dialog, units, 2, "Cancel", 245, 180, 50, 14);
    QPushButton* normalText =
        AddButton(dialog, units, kNormalTextId, "Normal text", 10, 15, 75, 15);
    AddButton(dialog, units, kQuotedTextId, "Quoted text", 10, 35, 75, 15);
    QPushButton* systemText =
        AddButton(dialog, units, kSystemTextId, "System text", 10, 55, 75, 15);
    AddButton(dialog, units, kOriginTextId, "Origin and tagline text", 10, 75, 75, 15);

    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(normalText, &QPushButton::clicked, &dialog,
                     [&] { ChooseInto(normal, &dialog); });
    QObject::connect(systemText, &QPushButton::clicked, &dialog,
                     [&] { ChooseInto(system, &dialog); });

    QComboBox* userCharset = nullptr;
    QComboBox* areaCharset = nullptr;
    if (charsets) {
        auto* box = new QGroupBox(QStringLiteral("Charsets"), &dialog);
        platform::PlaceInDialogUnits(box, units, 95, 5, 200, 50);
        userCharset = AddCharsetRow(dialog, units, "userCharset", QStringLiteral("Your default"),
                                    17, charsets->userDefault, nullptr);
        areaCharset = AddCharsetRow(dialog, units, "areaCharset",
                                    charsets->area.empty() ? QStringLiteral("No area open")
                                                           : QString::fromStdString(charsets->area),
                                    35, charsets->areaDefault, "(as configured)");
        areaCharset->setEnabled(!charsets->area.empty());
    }

    const int result = platform::ExecModal(dialog);
    if (charsets && result == QDialog::Accepted) {
        charsets->userDefault = userCharset->currentData().toString().toStdString();
        if (!charsets->area.empty())
            charsets->areaDefault = areaCharset->currentData().toString().toStdString();
    }
    return result;
}

}  // namespace korvina::letterpad
