/*
 * Offers the navigation modes as radio buttons in a modal dialog that lives for one call. Each
 * click records its mode in a local variable, which is returned only when the dialog is accepted;
 * applying and storing the mode is left to the caller.
 */
#include "plugins/stepper/navigation_config.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>

#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"

namespace korvina::stepper {

namespace {

struct Choice {
    const char* objectName;
    const char* text;
    // The click handler takes the mode from here, not from the row's position, so the table's
    // order only sets the order on screen.
    NavigationMode mode;
};

constexpr Choice kChoices[] = {
    {"alwaysVisibleRadio", "Always visible", NavigationMode::AlwaysVisible},
    {"disabledRadio", "Disabled", NavigationMode::Disabled},
    {"mailReadOnlyRadio", "Only in mail-read mode", NavigationMode::MailReadOnly},
};

}  // namespace

std::optional<NavigationMode> RunNavigationConfig(QWidget* parent, NavigationMode current) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("stepperConfig"));
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setWindowTitle(QStringLiteral("Stepper Configuration"));
    dialog.setFont(platform::DialogFont());
    const platform::DialogUnits units(dialog.font());
    dialog.setFixedSize(units.Size(114, 75));

    NavigationMode chosen = current;
    auto* group = new QButtonGroup(&dialog);
    group->setExclusive(true);
    int top = 7;
    for (const Choice& choice : kChoices) {
        auto* radio = new QRadioButton(QString::fromLatin1(choice.text), &dialog);
        radio->setObjectName(QString::fromLatin1(choice.objectName));
        platform::PlaceInDialogUnits(radio, units, 7, top, 100, 10);
        group->addButton(radio);
        // setChecked does not emit clicked, so this preselection leaves chosen alone.
        radio->setChecked(choice.mode == current);
        const NavigationMode mode = choice.mode;
        // chosen is captured by reference to carry the pick out to the return below, while mode is
        // copied because it ends with this pass of the loop.
        QObject::connect(radio, &QRadioButton::clicked, &dialog,
                         [&chosen, mode] { chosen = mode; });
        // The tops fall at 7, 20 and 33, and the last button ends at 43, above the line at 48; a
        // fourth, from 46 to 56, would need the lower controls moved.
        top += 13;
    }

    auto* line = new QFrame(&dialog);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    platform::PlaceInDialogUnits(line, units, 7, 48, 100, 2);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    platform::PlaceInDialogUnits(cancel, units, 7, 55, 50, 14);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    platform::PlaceInDialogUnits(ok, units, 57, 55, 50, 14);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    if (platform::ExecModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return chosen;
}

}  // namespace korvina::stepper
