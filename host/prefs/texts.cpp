/*
 * Converts file names with QFile's own encoding pair, not the ANSI conversion used for settings
 * values.
 */
#include "host/prefs/texts.h"

#include <QFile>

namespace korvina::prefs {

QString FromFileName(std::string_view name) {
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

std::string ToFileName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

}  // namespace korvina::prefs
