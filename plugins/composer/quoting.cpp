#include "plugins/composer/quoting.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace korvina::composer {

namespace {

// Narrower than this a quote could not say anything per line.
constexpr int kMinimumRoom = 20;

bool HasLetterOrDigit(const QString& word) {
    for (const QChar c : word)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

QChar FirstLetterOrDigit(const QString& word) {
    for (const QChar c : word)
        if (c.isLetterOrNumber())
            return c.toUpper();
    return {};
}

bool IsKludge(const QString& line) {
    return line.startsWith(QChar(1));
}

bool IsSeenBy(const QString& line) {
    return line.startsWith(QLatin1String("SEEN-BY:"));
}

bool IsTearline(const QString& line) {
    return line == QLatin1String("---") || line.startsWith(QLatin1String("--- "));
}

bool IsOrigin(const QString& line) {
    return line.startsWith(QLatin1String(" * Origin:"));
}

// One line of the original after its quote is taken apart.
struct Piece {
    QString prefix;  // as written in the reply: " MB>> "
    QString key;     // which quote it belongs to: "MB>>"
    QString text;    // without the prefix, blanks at the end dropped
};

// " MB> text", "MB>>text", " > text", ">text": up to two blanks, at most five
// letters or digits, then one or more '>'.
const QRegularExpression& QuotePattern() {
    static const QRegularExpression pattern(QStringLiteral("^ {0,2}([\\p{L}\\p{N}_]{0,5})(>+) ?"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

Piece Split(const QString& line, const QString& initials) {
    Piece piece;
    const QRegularExpressionMatch m = QuotePattern().match(line);
    if (m.hasMatch()) {
        piece.key = m.captured(1) + m.captured(2) + QLatin1Char('>');
        piece.text = line.mid(m.capturedLength());
    } else {
        piece.key = initials + QLatin1Char('>');
        piece.text = line;
    }
    piece.prefix = QLatin1Char(' ') + piece.key + QLatin1Char(' ');
    while (!piece.text.isEmpty() && piece.text.back().isSpace())
        piece.text.chop(1);
    return piece;
}

// Cuts `text` into lines of at most `room` characters at blanks; a word
// longer than that stands alone on its line.
QStringList Wrap(const QString& text, int room) {
    QStringList lines;
    QString rest = text;
    while (rest.size() > room) {
        int cut = rest.lastIndexOf(QLatin1Char(' '), room);
        if (cut <= 0) {
            cut = rest.indexOf(QLatin1Char(' '), room);
            if (cut < 0)
                break;
        }
        lines << rest.left(cut);
        rest = rest.mid(cut + 1);
        while (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
    }
    lines << rest;
    return lines;
}

}  // namespace

QString Initials(const QString& name) {
    QStringList words;
    for (const QString& word :
         name.split(QRegularExpression(QStringLiteral("[\\s_.]+")), Qt::SkipEmptyParts))
        if (HasLetterOrDigit(word))
            words << word;
    if (words.size() > 3)
        words = QStringList{words[0], words[1], words.back()};
    QString initials;
    for (const QString& word : words)
        initials += FirstLetterOrDigit(word);
    return initials;
}

QString ReplySubject(const QString& subject) {
    static const QRegularExpression re(QStringLiteral("^\\s*re(\\^\\d+|\\[\\d+\\])?\\s*:\\s*"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString rest = subject.trimmed();
    for (;;) {
        const QRegularExpressionMatch m = re.match(rest);
        if (!m.hasMatch())
            break;
        rest = rest.mid(m.capturedLength());
    }
    return QStringLiteral("Re: ") + rest;
}

QString QuoteText(const QString& text, const QString& initials, int width) {
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));

    // What the tosser and the writer's program put at the end is not quoted.
    std::vector<QString> kept;
    for (const QString& line : lines)
        if (!IsKludge(line) && !IsSeenBy(line))
            kept.push_back(line);
    while (!kept.empty() &&
           (kept.back().trimmed().isEmpty() || IsTearline(kept.back()) || IsOrigin(kept.back())))
        kept.pop_back();
    while (!kept.empty() && kept.front().trimmed().isEmpty())
        kept.erase(kept.begin());

    QStringList out;
    // The piece a wrapped line left over, waiting for the next line.
    std::optional<Piece> carry;
    auto put = [&](const Piece& piece, bool last) {
        const int room = std::max(kMinimumRoom, width - static_cast<int>(piece.prefix.size()));
        const QStringList wrapped = Wrap(piece.text, room);
        const int whole = last || wrapped.size() == 1 ? wrapped.size() : wrapped.size() - 1;
        for (int i = 0; i < whole; ++i)
            out << piece.prefix + wrapped[i];
        if (whole < wrapped.size())
            carry = Piece{piece.prefix, piece.key, wrapped.back()};
    };
    auto flush = [&] {
        if (carry) {
            const Piece piece = *carry;
            carry.reset();
            put(piece, true);
        }
    };

    for (const QString& line : kept) {
        if (line.trimmed().isEmpty()) {
            flush();
            out << QString();
            continue;
        }
        Piece piece = Split(line, initials);
        if (piece.text.isEmpty()) {
            // A quoted empty line keeps its quote's paragraphs apart.
            flush();
            out << piece.prefix.trimmed().prepend(QLatin1Char(' '));
            continue;
        }
        if (carry) {
            if (carry->key == piece.key && !piece.text.startsWith(QLatin1Char(' '))) {
                piece.text = carry->text + QLatin1Char(' ') + piece.text;
                carry.reset();
            } else {
                flush();
            }
        }
        put(piece, false);
    }
    flush();
    return out.join(QLatin1Char('\n'));
}

}  // namespace korvina::composer
