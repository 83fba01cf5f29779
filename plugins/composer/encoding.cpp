/*
 * Converts text to a named charset through iconv, all or nothing: a single character without an
 * exact counterpart discards the whole result.
 */
#include "plugins/composer/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace korvina::composer {

std::optional<std::string> EncodeExactly(const QString& text, const std::string& iconvName) {
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(iconvName.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = static_cast<size_t>(utf8.size());
    char buffer[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (r == static_cast<size_t>(-1)) {
            // The buffer was full. Its bytes are already appended and in has advanced, so the next
            // round resumes there: 10000 ASCII characters into a single-byte charset take 4096,
            // 4096 and 1808.
            if (errno == E2BIG)
                continue;
            ok = false;  // EILSEQ or EINVAL: a character the charset lacks
            break;
        }
        // iconv counts characters it replaced on its own as irreversible.
        if (r > 0) {
            ok = false;
            break;
        }
    }
    if (ok) {
        // A null input makes iconv write the closing shift sequence that stateful charsets need;
        // others add nothing.
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &to, &toLeft);
        out.append(buffer, static_cast<size_t>(to - buffer));
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

}  // namespace korvina::composer
