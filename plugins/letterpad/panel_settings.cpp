/*
 * Stores the panel's choices as host settings: character formats as one line of text, and charset
 * choices under keys derived from area and message. The key functions must give the same result on
 * each run, because a changed hash or spelling would no longer find settings already saved.
 * Reading and writing both go through kSettingsSection.
 */
#include "plugins/letterpad/panel_settings.h"

#include <QStringList>
#include <cstdio>

#include "platform/strings.h"

namespace korvina::letterpad {

std::string EncodeFormat(const CharFormat& f) {
    QString face = f.face;
    // A '|' in the face name would add a field, and DecodeFormat accepts exactly seven.
    face.remove(u'|');
    const QString text = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                             .arg(face)
                             .arg(f.height)
                             .arg(f.weight)
                             .arg(int(f.italic))
                             .arg(int(f.underline))
                             .arg(int(f.strikeOut))
                             .arg(f.colour);
    return text.toStdString();
}

std::optional<CharFormat> DecodeFormat(std::string_view text) {
    const QStringList parts = QString::fromUtf8(text.data(), qsizetype(text.size())).split(u'|');
    if (parts.size() != 7 || parts[0].trimmed().isEmpty())
        return std::nullopt;
    bool ok[6] = {};
    CharFormat f;
    f.face = parts[0];
    f.height = parts[1].toDouble(&ok[0]);
    f.weight = parts[2].toInt(&ok[1]);
    f.italic = parts[3].toInt(&ok[2]) != 0;
    f.underline = parts[4].toInt(&ok[3]) != 0;
    f.strikeOut = parts[5].toInt(&ok[4]) != 0;
    f.colour = parts[6].toUInt(&ok[5]);
    // One unreadable number rejects the whole format, so no half-filled one is returned.
    for (bool b : ok)
        if (!b)
            return std::nullopt;
    if (f.height <= 0 || f.height > 200 || f.weight < 1 || f.weight > 1000)
        return std::nullopt;
    // Bold is not stored but derived: weight 700 sets it, 600 or 800 does not.
    f.bold = f.weight == 700;
    return f;
}

namespace {

// Passing an earlier result as hash continues it, so several pieces can be hashed in sequence.
uint64_t Fnv1a(std::string_view text, uint64_t hash = 1469598103934665603ull) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string AreaCharsetKey(std::string_view area) {
    // Tags are plain words; one that would not make a key is hashed.
    bool plain = !area.empty();
    // "RU.TEST" passes and gives "area.ru.test"; "MY AREA" fails on the space and gets a key of 16
    // hex digits.
    for (char c : area)
        plain = plain && c > ' ' && c != '=' && c != '[' && c != ']' && c != ';' &&
                static_cast<unsigned char>(c) < 0x80;
    if (plain)
        return "area." + platform::ToLower(area);
    char key[40];
    std::snprintf(key, sizeof key, "area.%016llx",
                  static_cast<unsigned long long>(Fnv1a(platform::ToLower(area))));
    return key;
}

std::string MessageCharsetKey(std::string_view area, std::string_view msgid, int number) {
    uint64_t hash = Fnv1a(platform::ToLower(area));
    // The separator keeps area "ab" with id "c" apart from area "a" with id "bc".
    hash = Fnv1a("\x1f", hash);
    // The id is hashed exactly, while the area ignores case. Without an id, message 42 is hashed
    // as "#42", so that key follows the number and not the message.
    if (!msgid.empty())
        hash = Fnv1a(msgid, hash);
    else
        hash = Fnv1a("#" + std::to_string(number), hash);
    char key[40];
    std::snprintf(key, sizeof key, "message.%016llx", static_cast<unsigned long long>(hash));
    return key;
}

std::string ReadPanelSetting(const HostServices& services, const std::string& key,
                             const std::string& fallback) {
    if (services.HostGetSetting == nullptr)
        return fallback;
    // The result is copied into the returned string; a null answer gives the fallback, as does a
    // missing service.
    const char* value = services.HostGetSetting(kSettingsSection, key.c_str(), fallback.c_str());
    return value != nullptr ? value : fallback;
}

void WritePanelSetting(const HostServices& services, const std::string& key,
                       const std::string& value) {
    // Without the service the value is dropped silently.
    if (services.HostWriteSetting != nullptr)
        services.HostWriteSetting(kSettingsSection, key.c_str(), value.c_str());
}

}  // namespace korvina::letterpad
