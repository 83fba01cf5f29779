#include "plugins/letterpad/charset_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/qt/dialogs.h"
#include "plugins/letterpad/charset.h"

namespace korvina::letterpad {

std::optional<std::string> ChooseMessageCharset(QWidget* parent, const std::string& current) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("charsetDialog"));
    dialog.setWindowTitle(QStringLiteral("Charset of this message"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("charsetList"));
    auto* own = new QListWidgetItem(QStringLiteral("As the message says"), list);
    own->setData(Qt::UserRole, QString());
    for (const std::string& id : ChoosableCharsets()) {
        auto* item = new QListWidgetItem(QString::fromStdString(id), list);
        item->setData(Qt::UserRole, QString::fromStdString(id));
    }
    list->setCurrentRow(0);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString().toStdString() == current)
            list->setCurrentRow(i);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);

    if (platform::ExecModal(dialog) != QDialog::Accepted || list->currentItem() == nullptr)
        return std::nullopt;
    return list->currentItem()->data(Qt::UserRole).toString().toStdString();
}

}  // namespace korvina::letterpad
