/*
 * Builds a fixed-size form over three settings and runs it for a caller that wants them edited in
 * place. One table drives the labels and edits, and the constructor fills the edits from the ANSI
 * texts; Values converts them back, and EditSettings calls it only once the dialog was accepted.
 */
#include "plugins/postsetup/config_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"

namespace korvina::postsetup {

using platform::FromAnsi;
using platform::ToAnsi;

ConfigDialog::ConfigDialog(const NetmailSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Config"));
    setFont(platform::DialogFont());
    // The font must be set before this: the units are measured from it, and the dialog's size and
    // the controls' places are counted in them.
    const platform::DialogUnits du(font());
    setFixedSize(du.Size(189, 75));

    struct Row {
        const char* label;
        const char* object;
        int id;
        int y;
        const std::string& value;
        // Refers to the dialog's own pointer, so the assignment in the loop below sets name_,
        // description_ or path_, which Values reads later.
        QLineEdit*& edit;
    };
    const Row rows[] = {
        {"Name", "name", 9000, 5, settings.name, name_},
        {"Description", "description", 9001, 20, settings.description, description_},
        {"Path", "path", 9002, 35, settings.path, path_},
    };
    for (const Row& row : rows) {
        auto* label = new QLabel(QString::fromLatin1(row.label), this);
        platform::PlaceInDialogUnits(label, du, 5, row.y, 50, 10);
        // A QLineEdit scrolls horizontally by itself, as the edits must.
        row.edit = new QLineEdit(FromAnsi(row.value), this);
        row.edit->setObjectName(QString::fromLatin1(row.object));
        row.edit->setProperty("controlId", row.id);
        platform::PlaceInDialogUnits(row.edit, du, 60, row.y, 125, 10);
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setProperty("controlId", 1);
    // Enter pressed in one of the edits then acts as OK.
    ok->setDefault(true);
    platform::PlaceInDialogUnits(ok, du, 125, 55, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("controlId", 2);
    platform::PlaceInDialogUnits(cancel, du, 15, 55, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

NetmailSettings ConfigDialog::Values() const {
    // The order follows the fields of NetmailSettings; a swap would still compile, since all three
    // are strings.
    return {ToAnsi(name_->text()), ToAnsi(description_->text()), ToAnsi(path_->text())};
}

bool EditSettings(NetmailSettings& settings) {
    ConfigDialog dialog(settings);  // no owner window
    if (platform::ExecModal(dialog) != QDialog::Accepted)
        return false;
    settings = dialog.Values();
    return true;
}

}  // namespace korvina::postsetup
