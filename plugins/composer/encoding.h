// Writing text in the charset of the area: the base stores bytes, so every
// character must exist in that charset, or the user is asked for UTF-8.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace korvina::composer {

// `text` in the iconv charset `iconvName`, or nullopt when some character
// has no byte in it (or iconv does not know the charset). Nothing is
// replaced by a look-alike.
std::optional<std::string> EncodeExactly(const QString& text, const std::string& iconvName);

}  // namespace korvina::composer
