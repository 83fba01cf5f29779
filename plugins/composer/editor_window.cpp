/*
 * Lays out the message form once and refills it for each draft. Load copies a Draft into the
 * widgets and keeps it in loaded_, with the attribute bits beside it. Current lays the widgets'
 * values over a copy of loaded_, and Changed compares that result with loaded_ itself. Key presses
 * in the input widgets pass through eventFilter first, which turns two of them into the onSave and
 * onLeave callbacks.
 */
#include "plugins/composer/editor_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "korvina/plugin.h"
#include "platform/qt/ui.h"
#include "plugins/ftninfo/ftn_address.h"

namespace korvina::composer {

namespace {

// Doubles as the mark for "no error": ErrorText returns an empty string while the status line
// holds exactly this text.
const QString kHint = QStringLiteral("Ctrl+Enter saves, Escape leaves");

// The widths of the stored-message header: names 36 bytes, subject 72.
constexpr int kNameLength = 35;
// Like the name limit, one less than the header field; QLineEdit counts it in UTF-16 units, not in
// bytes.
constexpr int kSubjectLength = 71;

QLabel* Caption(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* Field(const char* name, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QCheckBox* Box(const char* name, const char* text, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

ComposerWindow::ComposerWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("composer"));
    // A child widget paints no background by default, so the panels beneath would show through.
    setAutoFillBackground(true);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("composerTitle"));
    // By default a QLabel guesses whether its text is rich text, and a title that looks like
    // markup would be rendered instead of shown as written.
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);

    fromName_ = Field("composerFromName", kNameLength, this);
    fromAddress_ = new QComboBox(this);
    fromAddress_->setObjectName(QStringLiteral("composerFromAddress"));
    toName_ = Field("composerToName", kNameLength, this);
    toAddressCaption_ = Caption("Address:", this);
    toAddress_ = Field("composerToAddress", 40, this);
    toAddress_->setPlaceholderText(QStringLiteral("zone:net/node.point"));
    subject_ = Field("composerSubject", kSubjectLength, this);

    // The boxes share one container so that Load can show or hide them all with a single call.
    attributesRow_ = new QWidget(this);
    auto* attributes = new QHBoxLayout(attributesRow_);
    attributes->setContentsMargins(0, 0, 0, 0);
    private_ = Box("composerPrivate", "Private", attributesRow_);
    crash_ = Box("composerCrash", "Crash", attributesRow_);
    hold_ = Box("composerHold", "Hold", attributesRow_);
    killSent_ = Box("composerKillSent", "Kill/sent", attributesRow_);
    fileAttach_ = Box("composerFileAttach", "File attached", attributesRow_);
    for (QCheckBox* box : {private_, crash_, hold_, killSent_, fileAttach_})
        attributes->addWidget(box);
    attributes->addStretch();

    body_ = new QPlainTextEdit(this);
    body_->setObjectName(QStringLiteral("composerBody"));
    body_->setFont(platform::FixedSysFont());
    // Tab moves on to the next widget instead of putting a tab character into the message.
    body_->setTabChangesFocus(true);
    body_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    status_ = new QLabel(kHint, this);
    status_->setObjectName(QStringLiteral("composerStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(title_, 0, 0, 1, 4);
    grid->addWidget(Caption("From:", this), 1, 0);
    grid->addWidget(fromName_, 1, 1);
    grid->addWidget(fromAddress_, 1, 2, 1, 2);
    grid->addWidget(Caption("To:", this), 2, 0);
    grid->addWidget(toName_, 2, 1);
    grid->addWidget(toAddressCaption_, 2, 2);
    grid->addWidget(toAddress_, 2, 3);
    grid->addWidget(Caption("Subj:", this), 3, 0);
    grid->addWidget(subject_, 3, 1, 1, 3);
    grid->addWidget(attributesRow_, 4, 1, 1, 3);
    grid->addWidget(body_, 5, 0, 1, 4);
    grid->addWidget(status_, 6, 0, 1, 4);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    grid->setRowStretch(5, 1);

    // Keys go to the widget with the focus, and the body would take Enter for itself, so the
    // filter sits on each input widget; a new one must be added here too. The list's type is
    // spelled out because it mixes pointer types.
    for (QWidget* w :
         std::initializer_list<QWidget*>{fromName_, fromAddress_, toName_, toAddress_, subject_,
                                         private_, crash_, hold_, killSent_, fileAttach_, body_})
        w->installEventFilter(this);
    // Without this the form would appear together with its parent. Load does not show it either,
    // so that is left to the caller.
    hide();
}

void ComposerWindow::Load(const Draft& draft, const QString& title) {
    loaded_ = draft;
    title_->setText(title);
    fromName_->setText(draft.fromName);
    fromAddress_->clear();
    // Items go in the order of fromChoices, because Current uses the combo box index as an index
    // into that vector. The first item added becomes the selected one.
    for (const FtnAddress& a : draft.fromChoices)
        fromAddress_->addItem(QString::fromStdString(ftn::FormatAddress(a)));
    toName_->setText(draft.toName);
    toAddress_->setText(draft.toAddress);
    toAddress_->setVisible(draft.netmail);
    toAddressCaption_->setVisible(draft.netmail);
    attributesRow_->setVisible(draft.netmail);
    private_->setChecked(draft.netmail);
    for (QCheckBox* box : {crash_, hold_, killSent_, fileAttach_})
        box->setChecked(false);
    // Must come after loaded_ and the boxes are set, since Attributes reads both. A netmail draft
    // starts with KORVINA_MSG_PRIVATE alone, echomail with 0.
    loadedAttributes_ = Attributes();
    subject_->setText(draft.subject);
    body_->setPlainText(draft.body);
    QTextCursor cursor = body_->textCursor();
    // QTextCursor refuses a position beyond the end of the text, hence the clamp.
    cursor.setPosition(std::min(draft.cursor, static_cast<int>(draft.body.size())));
    body_->setTextCursor(cursor);
    body_->ensureCursorVisible();
    status_->setText(kHint);
    status_->setStyleSheet(QString());
}

Draft ComposerWindow::Current() const {
    // Starting from the loaded draft carries over the values that have no widget, such as netmail
    // and reply.
    Draft d = loaded_;
    d.fromName = fromName_->text();
    const int index = fromAddress_->currentIndex();
    // The chosen address moves to the front: with A, B, C and index 2 the result is C, B, A. Index
    // 0 needs no swap, and an empty combo box gives -1. Only the copy is reordered, so loaded_
    // keeps matching the combo box.
    if (index > 0 && static_cast<size_t>(index) < d.fromChoices.size())
        std::swap(d.fromChoices[0], d.fromChoices[static_cast<size_t>(index)]);
    d.toName = toName_->text();
    d.toAddress = toAddress_->text();
    d.subject = subject_->text();
    d.body = body_->toPlainText();
    d.cursor = body_->textCursor().position();
    return d;
}

bool ComposerWindow::Changed() const {
    const Draft d = Current();
    // Load leaves the first address selected, so any higher index is a change. The body comparison
    // needs drafts with LF line ends, since toPlainText returns those. Moving the cursor does not
    // count.
    return d.fromName != loaded_.fromName || fromAddress_->currentIndex() > 0 ||
           d.toName != loaded_.toName || d.toAddress != loaded_.toAddress ||
           d.subject != loaded_.subject || d.body != loaded_.body ||
           Attributes() != loadedAttributes_;
}

uint32_t ComposerWindow::Attributes() const {
    if (!loaded_.netmail)
        return 0;
    uint32_t bits = 0;
    if (private_->isChecked())
        bits |= KORVINA_MSG_PRIVATE;
    if (crash_->isChecked())
        bits |= KORVINA_MSG_CRASH;
    if (hold_->isChecked())
        bits |= KORVINA_MSG_HOLD;
    if (killSent_->isChecked())
        bits |= KORVINA_MSG_KILLSENT;
    if (fileAttach_->isChecked())
        bits |= KORVINA_MSG_FILEATTACH;
    return bits;
}

void ComposerWindow::ShowError(const QString& text) {
    status_->setText(text);
    status_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
}

QString ComposerWindow::ErrorText() const {
    return status_->text() == kHint ? QString() : status_->text();
}

bool ComposerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Testing just the Control bit accepts the keypad's Enter, which carries a modifier of its
        // own, and also Ctrl+Shift+Enter. Returning true keeps the key from the widget, so no line
        // break is inserted, even when no callback is set.
        if (enter && (key->modifiers() & Qt::ControlModifier)) {
            if (onSave)
                onSave();
            return true;
        }
        // Here the modifiers must be exactly none, so Shift+Escape goes on to the widget.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (onLeave)
                onLeave();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvina::composer
