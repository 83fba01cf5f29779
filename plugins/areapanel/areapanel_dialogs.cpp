#include "plugins/areapanel/areapanel_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"

namespace korvina::areapanel {

namespace {

// A fixed-size dialog with caption and system menu, laid out in dialog units
// of the dialog font.
void PrepareDialog(QDialog& dialog, const char* objectName, const char* caption, int width,
                   int height) {
    dialog.setObjectName(QString::fromLatin1(objectName));
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setWindowTitle(QString::fromLatin1(caption));
    dialog.setFont(platform::DialogFont());
    dialog.setFixedSize(platform::DialogUnits(dialog.font()).Size(width, height));
}

QPushButton* AddButton(QDialog& dialog, const char* objectName, const char* text, int x, int y,
                       bool accepts) {
    auto* button = new QPushButton(QString::fromLatin1(text), &dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    platform::PlaceInDialogUnits(button, platform::DialogUnits(dialog.font()), x, y, 50, 14);
    QObject::connect(button, &QPushButton::clicked, &dialog,
                     accepts ? &QDialog::accept : &QDialog::reject);
    return button;
}

}  // namespace

void ShowAboutDialog(QWidget* parent) {
    QDialog dialog(parent);
    PrepareDialog(dialog, "areapanelAbout", "About", 210, 55);
    AddButton(dialog, "okButton", "OK", 155, 35, true)->setDefault(true);
    auto* text = new QLabel(QStringLiteral("Plugin for displaying areapanel, switching between "
                                           "echoes and show some information about messages "
                                           "number."),
                            &dialog);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    platform::PlaceInDialogUnits(text, platform::DialogUnits(dialog.font()), 5, 5, 200, 25);
    platform::ExecModal(dialog);
}

bool ShowConfigDialog(QWidget* parent, bool& unreadFirst) {
    QDialog dialog(parent);
    PrepareDialog(dialog, "areapanelConfig", "Echo list", 187, 98);
    auto* text = new QLabel(QStringLiteral("The echo list shows every area of the tosser's "
                                           "configuration, with its total and unread "
                                           "messages; Enter or a double click enters the "
                                           "selected echo."),
                            &dialog);
    text->setObjectName(QStringLiteral("configText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const platform::DialogUnits units(dialog.font());
    platform::PlaceInDialogUnits(text, units, 7, 7, 173, 40);
    auto* first = new QCheckBox(QStringLiteral("Areas with &unread mail first"), &dialog);
    first->setObjectName(QStringLiteral("unreadFirstCheck"));
    first->setChecked(unreadFirst);
    platform::PlaceInDialogUnits(first, units, 7, 50, 173, 12);
    AddButton(dialog, "okButton", "OK", 75, 77, true)->setDefault(true);
    AddButton(dialog, "cancelButton", "Cancel", 130, 77, false);
    if (platform::ExecModal(dialog) != QDialog::Accepted)
        return false;
    unreadFirst = first->isChecked();
    return true;
}

}  // namespace korvina::areapanel
