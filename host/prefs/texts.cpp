#include "host/prefs/texts.h"

#include <QFile>

#include "platform/codepage.h"

namespace korvina::prefs {

QString FromAnsi(std::string_view text) {
    return QString::fromStdString(platform::AnsiToUtf8(text));
}

std::string ToAnsi(const QString& text) {
    std::string utf8 = text.toStdString();
    const std::string ansi = platform::AnsiCodePage();
    if (ansi == "UTF-8" || ansi == "utf-8" || ansi == "UTF8")
        return utf8;
    return platform::ConvertCodePage(utf8, "UTF-8", ansi);
}

QString FromFileName(std::string_view name) {
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

std::string ToFileName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

}  // namespace korvina::prefs
