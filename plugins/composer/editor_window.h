// The editor's window: From, To and Subj above the body, in the client
// window over the reader's panels. It knows nothing of the host: the
// plug-in loads a draft into it, reads the user's message back out and is
// told when the user asks to save (Ctrl+Enter) or to leave (Escape).
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "plugins/composer/draft.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace korvina::composer {

class ComposerWindow : public QWidget {
  public:
    explicit ComposerWindow(QWidget* parent);

    // Shows `draft` under the caption `title` ("Reply in RU.KORVINA").
    void Load(const Draft& draft, const QString& title);
    // The message as the user has it now.
    Draft Current() const;
    // Whether anything differs from what Load showed.
    bool Changed() const;
    // The JAM attribute bits ticked (netmail only; 0 in echomail).
    uint32_t Attributes() const;

    // A problem with the message, shown under the body until the next try.
    void ShowError(const QString& text);
    QString ErrorText() const;

    std::function<void()> onSave;
    std::function<void()> onLeave;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* title_;
    QLineEdit* fromName_;
    QComboBox* fromAddress_;
    QLineEdit* toName_;
    QLabel* toAddressCaption_;
    QLineEdit* toAddress_;
    QLineEdit* subject_;
    QWidget* attributesRow_;
    QCheckBox* private_;
    QCheckBox* crash_;
    QCheckBox* hold_;
    QCheckBox* killSent_;
    QCheckBox* fileAttach_;
    QPlainTextEdit* body_;
    QLabel* status_;
    Draft loaded_;
    uint32_t loadedAttributes_ = 0;
};

}  // namespace korvina::composer
