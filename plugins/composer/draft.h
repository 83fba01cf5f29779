// What the editor opens with: a new message or a reply, made from the
// message answered and the user's data. Window-free.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "korvina/plugin.h"

namespace korvina::composer {

// The message answered, its texts decoded as the reader shows them.
struct Original {
    QString fromName, toName, subject;
    QString text;  // with its kludge lines, lines ended by LF
    FtnAddress from{};
    QString msgid;  // its MSGID value; empty when it has none
};

struct Draft {
    bool netmail = false;
    QString fromName;
    std::vector<FtnAddress> fromChoices;  // the area's address first, then the AKAs
    QString toName;
    QString toAddress;  // netmail only
    QString subject;
    QString body;    // lines ended by LF
    int cursor = 0;  // where typing starts in the body
    QString reply;   // the MSGID answered; empty for a new message
};

// The sender's address: the record's when it has one, else the one in
// front of its MSGID, else the one at the end of its origin line.
std::optional<FtnAddress> SenderAddress(const Original& original);

// The addresses the user may write from: `areaAddress` (when not zero),
// then every AKA that parses, each once.
std::vector<FtnAddress> FromChoices(const FtnAddress& areaAddress,
                                    const std::vector<std::string>& akas);

// A new message: to "All" in echomail, to nobody yet in netmail.
Draft NewDraft(bool netmail, const QString& userName, std::vector<FtnAddress> fromChoices);

// A reply to `original`: To is its sender (and address, in netmail), the
// subject "Re: ...", the body a greeting and the quote, the cursor below it.
Draft ReplyDraft(const Original& original, bool netmail, const QString& userName,
                 std::vector<FtnAddress> fromChoices, int quoteWidth);

}  // namespace korvina::composer
