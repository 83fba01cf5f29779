/*
 * Shows which configuration file a source reads and where its tosser runs, lets the user change
 * both, and hands the result back to the source. The constructor leaves a field empty when the
 * present choice equals the default, and an empty field on OK means the default again. EditSource
 * runs the dialog modally, and only an accepted dialog leads to TosserSource::Choose, which stores
 * the paths and reads the file again. Until then the source is unchanged, as the dialog sees it
 * only as const.
 */
#include "plugins/tosserareas/config_file_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"

namespace korvina::tosser {

namespace {

QString FromPath(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

// Blanks around the text are dropped, so a field holding nothing but spaces gives an empty string,
// which Choose takes as the default.
std::string ToPath(const QString& text) {
    const QByteArray bytes = text.trimmed().toLocal8Bit();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString Summary(const TosserConfig& config, const std::string& path) {
    // Without this case a file that could not be read would look the same as one that holds no
    // areas.
    if (!config.found)
        return QStringLiteral("No configuration was read from %1.").arg(FromPath(path));
    const qsizetype n = static_cast<qsizetype>(config.areas.size());
    return n == 1 ? QStringLiteral("1 area was read.")
                  : QStringLiteral("%1 areas were read.").arg(n);
}

}  // namespace

ConfigFileDialog::ConfigFileDialog(const TosserSource& source, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Config"));
    setFont(platform::DialogFont());
    const SourceTraits& traits = source.traits();
    auto* form = new QFormLayout;

    const std::string chosen = source.Path();
    // A chosen path equal to the default is shown as an empty field over the placeholder. On OK it
    // comes back empty, so the source goes on following the default instead of a fixed copy of it.
    file_ = new QLineEdit(FromPath(chosen == traits.defaultPath() ? std::string() : chosen), this);
    file_->setObjectName(QStringLiteral("file"));
    file_->setPlaceholderText(FromPath(traits.defaultPath()));
    file_->setMinimumWidth(platform::DialogUnits(font()).X(200));
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName(QStringLiteral("browse"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("%1 file:").arg(QString::fromLatin1(traits.fileLabel)), fileRow);
    // The traits are captured by value, so the slot holds its own copy of the label and function
    // pointers.
    connect(browse, &QPushButton::clicked, this, [this, traits] {
        const QString start = file_->text().isEmpty() ? file_->placeholderText() : file_->text();
        const QString picked = platform::GetOpenFileName(
            this, QStringLiteral("Choose the %1 file").arg(QString::fromLatin1(traits.fileLabel)),
            start, QStringLiteral("All files (*)"));
        // An empty result leaves the field as it was.
        if (!picked.isEmpty())
            file_->setText(picked);
    });

    // Only a source with a default run directory gets this row. For the others runDirectory_ stays
    // null, which ChosenRunDirectory tests.
    if (traits.defaultRunDirectory) {
        const std::string run = source.RunDirectory();
        const std::string runDefault = traits.defaultRunDirectory(source.Path());
        runDirectory_ = new QLineEdit(FromPath(run == runDefault ? std::string() : run), this);
        runDirectory_->setObjectName(QStringLiteral("runDirectory"));
        // The default run directory is derived from the file, so the placeholder is worked out
        // again from the file field after each edit. A blank field counts as the default path here
        // too.
        auto updatePlaceholder = [this, traits] {
            const std::string path =
                file_->text().trimmed().isEmpty() ? traits.defaultPath() : ToPath(file_->text());
            runDirectory_->setPlaceholderText(FromPath(traits.defaultRunDirectory(path)));
        };
        // Called once directly, since textChanged comes only with a later edit.
        updatePlaceholder();
        connect(file_, &QLineEdit::textChanged, this, updatePlaceholder);
        form->addRow(QStringLiteral("Runs in (for relative paths):"), runDirectory_);
    }

    auto* summary = new QLabel(Summary(source.Loaded(), source.Path()), this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    auto* problems = new QPlainTextEdit(this);
    problems->setObjectName(QStringLiteral("problems"));
    problems->setReadOnly(true);
    QStringList lines;
    for (const Problem& p : source.Loaded().problems)
        lines << FromPath(Describe(p));
    problems->setPlainText(lines.join(QLatin1Char('\n')));
    // Hidden when there is nothing to list, so a clean reading shows the summary alone.
    problems->setVisible(!lines.isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(summary);
    layout->addWidget(problems, 1);
    layout->addWidget(buttons);
}

std::string ConfigFileDialog::ChosenPath() const {
    return ToPath(file_->text());
}

// Empty both for a blank field and for a source without the field; either way no directory has
// been chosen.
std::string ConfigFileDialog::ChosenRunDirectory() const {
    return runDirectory_ ? ToPath(runDirectory_->text()) : std::string();
}

void EditSource(TosserSource& source) {
    ConfigFileDialog dialog(source);  // no owner window, as every Config dialog
    if (platform::ExecModal(dialog) != QDialog::Accepted)
        return;
    source.Choose(dialog.ChosenPath(), dialog.ChosenRunDirectory());
}

}  // namespace korvina::tosser
