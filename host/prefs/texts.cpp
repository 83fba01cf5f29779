#include "host/prefs/texts.h"

#include <QFile>

#include "platform/codepage.h"

namespace korvina::prefs {

QString FromAnsi(std::string_view text) {
    return QString::fromStdString(platform::AnsiToUtf8(text));
}

std::string ToAnsi(const QString& text) {
    return platform::ConvertCodePage(text.toStdString(), "UTF-8", platform::AnsiCodePage());
}

QString FromFileName(std::string_view name) {
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

std::string ToFileName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

}  // namespace korvina::prefs
