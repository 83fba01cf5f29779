#include "host/gui/about_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <functional>

#include "host/core/settings.h"
#include "host/gui/app_icon.h"
#include "host/gui/resources.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"

namespace korvina::gui {

namespace {

// A static picture that reports left clicks, as a notifying static control
// does, with the modifier keys held during the click: the key state as of
// that click, not as of whenever the handler runs.
class ClickableLabel : public QLabel {
  public:
    ClickableLabel(QWidget* parent, std::function<void(Qt::KeyboardModifiers)> onClick)
        : QLabel(parent), onClick_(std::move(onClick)) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            onClick_(event->modifiers());
            event->accept();
            return;
        }
        QLabel::mousePressEvent(event);
    }

  private:
    std::function<void(Qt::KeyboardModifiers)> onClick_;
};

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(kAboutCaption));
    setObjectName(QStringLiteral("about"));
    setFont(platform::DialogFont());
    const platform::DialogUnits du(font());
    setFixedSize(du.Size(209, 45));

    icon_ = new ClickableLabel(this, [this](Qt::KeyboardModifiers held) { OnIconClicked(held); });
    icon_->setObjectName(QStringLiteral("icon"));
    platform::PlaceInDialogUnits(icon_, du, 15, 8, 20, 20);
    icon_->setPixmap(AppIcon().pixmap(icon_->size()));
    icon_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    version_ = new QLabel(QString::fromLatin1(kAboutVersion), this);
    version_->setObjectName(QStringLiteral("version"));
    // 91 units hold the text in the font the template was made for; a wider
    // font gets the room the text needs rather than a cut-off version.
    platform::PlaceInDialogUnits(version_, du, 44, 8, 91, 8);
    const int needed = version_->fontMetrics().horizontalAdvance(version_->text());
    if (needed > version_->width())
        version_->resize(needed, version_->height());

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    platform::PlaceInDialogUnits(ok_, du, 144, 8, 50, 17);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    // Keep every control inside the dialog when the text pushed the button.
    const int right = version_->geometry().right() + du.X(2);
    if (right > ok_->x()) {
        ok_->move(right, ok_->y());
        setFixedSize(std::max(width(), ok_->geometry().right() + du.X(15)), height());
    }

    // Which settings file this run uses: the one thing a user needs to know
    // to find or back up their settings. Selectable, so it can be copied.
    settings_ = new QLabel(
        QStringLiteral("Settings: %1").arg(QString::fromLocal8Bit(SettingsPath().c_str())), this);
    settings_->setObjectName(QStringLiteral("settings"));
    settings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    platform::PlaceInDialogUnits(settings_, du, 15, 32, 179, 8);
    const int settingsNeeded = settings_->fontMetrics().horizontalAdvance(settings_->text());
    if (settingsNeeded > settings_->width()) {
        settings_->resize(settingsNeeded, settings_->height());
        setFixedSize(std::max(width(), settings_->geometry().right() + du.X(15)), height());
    }
}

int CAboutDlg::DoModal() {
    return platform::ExecModal(*this);
}

void CAboutDlg::OnIconClicked(Qt::KeyboardModifiers held) {
    if ((held & Qt::ControlModifier) && (held & Qt::AltModifier)) {
        platform::MessageBox(this, kAboutSecret, kTitle, platform::MB_OK);
    }
}

void ShowAboutBox(QWidget* owner) {
    QPointer<QWidget> focus = QApplication::focusWidget();
    {
        CAboutDlg dialog(owner);
        dialog.DoModal();
    }
    if (focus)
        focus->setFocus();
}

}  // namespace korvina::gui
