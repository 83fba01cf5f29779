// How a reply quotes the message it answers, the FidoNet way: every line of
// the original behind a blank, the author's initials and '>' (" MB> text"),
// lines that were quotes already one '>' deeper (" MB>> text"), long lines
// re-wrapped to the line width with each piece keeping its own quote.
#pragma once

#include <QString>

namespace korvina::composer {

// One to three capital letters from the author's name: the first letter of
// each word, of the first two and the last word when there are more than
// three ("Max Brown" MB, "Pavel Kelmo" PK, "sysop" S). Words without a
// letter or digit do not count. Empty for a name without any.
QString Initials(const QString& name);

// The subject of a reply: "Re: " and the original's subject without the
// "Re:", "RE:", "Re^2:" or "Re[2]:" in front of it, so replies to replies
// do not pile them up.
QString ReplySubject(const QString& subject);

// The quote of `text` (the original's text, lines ended by LF, CR or CR LF)
// by the author with `initials`, every line at most `width` characters where
// words allow. Kludge lines, SEEN-BY lines and the tearline and origin at
// the end are left out; empty lines stay empty; a piece that a long line
// wraps off joins the next line of the same quote when that one goes on the
// same paragraph. Lines are ended by LF.
QString QuoteText(const QString& text, const QString& initials, int width);

}  // namespace korvina::composer
