/*
 * Builds the Draft that the editor window opens with. NewDraft fills in little more than a
 * greeting, while ReplyDraft derives recipient, subject, quote and MSGID link from the message
 * answered, asking SenderAddress for the address in netmail. FromChoices makes an address list of
 * the kind both builders take.
 */
#include "plugins/composer/draft.h"

#include <QRegularExpression>
#include <QStringList>

#include "plugins/composer/quoting.h"
#include "plugins/ftninfo/ftn_address.h"

namespace korvina::composer {

namespace {

std::optional<FtnAddress> OriginAddress(const QString& text) {
    // MultilineOption lets ^ and $ match at every line, and the parentheses must close the line: "
    // * Origin: Home (north) (2:5020/1)" captures 2:5020/1.
    static const QRegularExpression origin(QStringLiteral("^ \\* Origin:.*\\(([^()]*)\\)\\s*$"),
                                           QRegularExpression::MultilineOption);
    std::optional<FtnAddress> found;
    auto it = origin.globalMatch(text);
    // Each match overwrites the one before, so the last origin line decides, even when its address
    // does not parse.
    while (it.hasNext())
        found = ftn::ParseAddress(it.next().captured(1).toStdString());
    return found;
}

QString FirstName(const QString& name) {
    const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QStringLiteral("All") : words.front();
}

}  // namespace

std::optional<FtnAddress> SenderAddress(const Original& original) {
    // An address with zone 0 is incomplete, so it falls through to the MSGID.
    if (!ftn::IsZero(original.from) && original.from.zone != 0)
        return original.from;
    if (auto a = ftn::MsgidAddress(original.msgid.toStdString()))
        return a;
    return OriginAddress(original.text);
}

std::vector<FtnAddress> FromChoices(const FtnAddress& areaAddress,
                                    const std::vector<std::string>& akas) {
    std::vector<FtnAddress> out;
    auto add = [&out](const FtnAddress& a) {
        // Keeps the first of equal addresses, so the area's address stays at the front.
        for (const FtnAddress& b : out)
            if (ftn::SameAddress(a, b))
                return;
        out.push_back(a);
    };
    if (areaAddress.zone != 0)
        add(areaAddress);
    for (const std::string& aka : akas)
        if (auto a = ftn::ParseAddress(aka))
            add(*a);
    return out;
}

Draft NewDraft(bool netmail, const QString& userName, std::vector<FtnAddress> fromChoices) {
    Draft d;
    d.netmail = netmail;
    d.fromName = userName;
    d.fromChoices = std::move(fromChoices);
    if (!netmail)
        d.toName = QStringLiteral("All");
    d.body = netmail ? QStringLiteral("Hello!\n\n") : QStringLiteral("Hello %1!\n\n").arg(d.toName);
    // "Hello All!" and two line feeds put the cursor at 12.
    d.cursor = static_cast<int>(d.body.size());
    return d;
}

Draft ReplyDraft(const Original& original, bool netmail, const QString& userName,
                 std::vector<FtnAddress> fromChoices, int quoteWidth) {
    Draft d;
    d.netmail = netmail;
    d.fromName = userName;
    d.fromChoices = std::move(fromChoices);
    d.toName = original.fromName.trimmed();
    // With no address found, toAddress stays empty.
    if (netmail)
        if (auto a = SenderAddress(original))
            d.toAddress = QString::fromStdString(ftn::FormatAddress(*a));
    d.subject = ReplySubject(original.subject);
    d.reply = original.msgid.trimmed();
    const QString quote = QuoteText(original.text, Initials(original.fromName), quoteWidth);
    // A blank sender name is greeted as "All", though toName itself stays empty.
    d.body = QStringLiteral("Hello %1!\n\n").arg(FirstName(d.toName));
    if (!quote.isEmpty())
        d.body += quote + QStringLiteral("\n\n");
    d.cursor = static_cast<int>(d.body.size());
    return d;
}

}  // namespace korvina::composer
