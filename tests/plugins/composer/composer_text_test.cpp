// The window-free half of the editor: initials, reply subjects, quoting,
// the lines of a new message, charsets and the drafts the editor opens with.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <ostream>

#include "plugins/composer/draft.h"
#include "plugins/composer/encoding.h"
#include "plugins/composer/message_lines.h"
#include "plugins/composer/quoting.h"

// Compares the results of the korvina::composer functions with exact expected values, mostly from
// tables. The pieces tested alone return in larger ones: initials and quotes show up in the body
// of a reply draft, and the TZUTC and origin formats in the full text from BuildMessageText. Line
// ends differ by side: message text uses CR, while quotes and draft bodies use LF. PrintTo makes
// QString readable in failures; GoogleTest finds it by argument-dependent lookup, so it has to
// stand in the namespace of QString, which these macros open when Qt was built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace korvina::composer;

// Words end at blanks and underscores, and each gives its first letter in upper case, past leading
// punctuation: "(the)" gives T. Three letters are the limit, with the last word's kept: five words
// ending in Jr give JRJ. A name without letters gives an empty string.
TEST(Initials, FromTheWordsOfTheName) {
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"Max Brown", "MB"},
        {"Pavel Kelmo", "PK"},
        {"sysop", "S"},
        {"Vasily Ivanovich Pupkin", "VIP"},
        {"John Ronald Reuel Tolkien Jr", "JRJ"},
        {"  max   brown  ", "MB"},
        {"Max_Brown", "MB"},
        {"M. Brown", "MB"},
        {"Max (the) Brown", "MTB"},
        {"Павел Кельмо", "ПК"},
        {"--- ***", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.want)) << c.name;
}

// Leading reply marks go in whatever case, number or repetition, and one "Re: " is put in front.
// The colon is what makes a mark, so "Regarding the meeting" and a bare "Re" are kept whole. The
// rest keeps its own case.
TEST(ReplySubject, OneReInFront) {
    const struct {
        const char* subject;
        const char* want;
    } cases[] = {
        {"Hello", "Re: Hello"},
        {"Re: Hello", "Re: Hello"},
        {"Re: Re: Re: Hello", "Re: Hello"},
        {"RE: hello", "Re: hello"},
        {"re:Hello", "Re: Hello"},
        {"Re^2: Hello", "Re: Hello"},
        {"Re[3]: Re: Hello", "Re: Hello"},
        {"Regarding the meeting", "Re: Regarding the meeting"},
        {"Re", "Re: Re"},
        {"", "Re: "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplySubject(QString::fromUtf8(c.subject)), QString::fromUtf8(c.want))
            << c.subject;
}

TEST(QuoteText, Cases) {
    // The 0x01 character that starts a kludge line.
    const QString k = QChar(1);
    const struct {
        const char* name;
        QString text;
        int width;
        // Lines are joined with LF, and none follows the last one.
        QString want;
    } cases[] = {
        {"plain lines get the author's initials", "Hello\rWorld\r", 78, " MB> Hello\n MB> World"},
        {"a quote of another author keeps its initials, one deeper",
         " AB> what he said\r MB> what I said\r", 78, " AB>> what he said\n MB>> what I said"},
        {"quotes without a blank or initials", ">bare\r >> deep\r", 78, " >> bare\n >>> deep"},
        {"empty lines stay empty, inner quoted empty lines keep their quote", "one\r\r AB>\rtwo\r",
         78, " MB> one\n\n AB>>\n MB> two"},
        {"kludges, SEEN-BY, tearline and origin are not quoted",
         k + "MSGID: 2:5020/1 1234abcd\rBody\r" + k +
             "PID: X\r--- Tosser 1.0\r * Origin: A "
             "place (2:5020/1)\rSEEN-BY: 5020/1 2\r" +
             k + "PATH: 5020/1\r",
         78, " MB> Body"},
        {"empty lines at either end go", "\r\rBody\r\r\r", 78, " MB> Body"},
        {"LF and CR LF line ends too", "one\ntwo\r\nthree", 78, " MB> one\n MB> two\n MB> three"},
        {"a long line wraps at blanks and its tail joins the next line of the paragraph",
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj\rkkkk llll\r", 30,
         " MB> aaaa bbbb cccc dddd eeee\n MB> ffff gggg hhhh iiii jjjj\n MB> kkkk llll"},
        {"the tail of a wrapped quote never joins a line of another quote",
         " AB> aaaa bbbb cccc dddd eeee ffff gggg\rmine\r", 30,
         " AB>> aaaa bbbb cccc dddd eeee\n AB>> ffff gggg\n MB> mine"},
        {"nor an empty line or an indented one", "aaaa bbbb cccc dddd eeee ffff gggg\r  indented\r",
         30, " MB> aaaa bbbb cccc dddd eeee\n MB> ffff gggg\n MB>   indented"},
        {"a word longer than the line stands alone",
         "see http://example.org/a/very/long/path/that/does/not/fit here\r", 30,
         " MB> see\n MB> http://example.org/a/very/long/path/that/does/not/fit\n MB> here"},
        {"blanks at the end of lines go", "text   \r", 78, " MB> text"},
        {"a text of kludges only quotes nothing", k + "MSGID: 1:1/1 1\r", 78, ""},
    };
    // The author is MB in each case, so AB marks somebody quoted earlier. At width 30 the prefix "
    // MB> " takes 5 columns and leaves 25: five words of four letters need 24, a sixth would need
    // 29. With " AB>> " the same five words fill exactly 30.
    for (const auto& c : cases)
        EXPECT_EQ(QuoteText(c.text, QStringLiteral("MB"), c.width), c.want) << c.name;
}

TEST(QuoteText, EveryLineFitsTheWidthWhenItsWordsDo) {
    QString text;
    // A CR follows words 0, 7, 14 and so on, so paragraphs run to seven words. Words 8 to 14 take
    // 46 characters, too many for a width of 40, so wrapping must take place.
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("word%1 ").arg(i) + (i % 7 == 0 ? "\r" : "");
    const QStringList lines = QuoteText(text, QStringLiteral("XY"), 40).split('\n');
    // Makes sure that the loop below has real output to check.
    ASSERT_GT(lines.size(), 5);
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), 40) << line.toStdString();
        EXPECT_TRUE(line.startsWith(" XY> ")) << line.toStdString();
    }
    // No word is lost or split.
    QString back;
    // The prefix " XY> " is five characters, so mid(5) leaves the words alone. Line breaks fall
    // elsewhere than in the source; simplified() turns each run of white space into one blank, and
    // the two word sequences can be compared.
    for (const QString& line : lines)
        back += line.mid(5) + ' ';
    EXPECT_EQ(back.simplified(), text.simplified());
}

// The offset is in minutes and comes out as hours and minutes, two digits each: -570 is 9 hours
// 30, so "-0930". Only a negative offset has a sign.
TEST(MessageLines, TzutcAndChrs) {
    EXPECT_EQ(FormatTzutc(180), "0300");
    EXPECT_EQ(FormatTzutc(-300), "-0500");
    EXPECT_EQ(FormatTzutc(0), "0000");
    EXPECT_EQ(FormatTzutc(330), "0530");
    EXPECT_EQ(FormatTzutc(-570), "-0930");
    // The charset name is put in upper case and followed by its level; ISO-8859-1 is the one here
    // that also changes its name.
    EXPECT_EQ(ChrsValue("CP866"), "CP866 2");
    EXPECT_EQ(ChrsValue("koi8-r"), "KOI8-R 2");
    EXPECT_EQ(ChrsValue("UTF-8"), "UTF-8 4");
    EXPECT_EQ(ChrsValue("ISO-8859-1"), "LATIN-1 2");
    EXPECT_EQ(ChrsValue("ASCII"), "ASCII 1");
}

TEST(MessageLines, OriginLineIsCutToSeventyNine) {
    EXPECT_EQ(OriginLine("A place", "2:5020/1234.5"), " * Origin: A place (2:5020/1234.5)");
    const QString line = OriginLine(QString(200, 'x'), "2:5020/1234.5");
    // The address is never cut, only the text: " * Origin: " takes 11 characters and "
    // (2:5020/1234.5)" 16, which leaves 52 of the 200.
    EXPECT_EQ(line.size(), 79);
    EXPECT_TRUE(line.endsWith("x (2:5020/1234.5)"));
    // A line break inside the origin would split it into two message lines, so white space is
    // folded to single blanks.
    EXPECT_EQ(OriginLine("  two\nlines  ", "1:1/1"), " * Origin: two lines (1:1/1)");
}

TEST(MessageLines, KludgesInFrontAndTheLinesOfEchomailAtTheEnd) {
    NewMessageLines m;
    m.fromAddress = "2:5020/1234.5";
    // Six digits, written as eight in the MSGID: 001a2b3c.
    m.serial = 0x1a2b3c;
    m.reply = "2:5020/99 0badf00d";
    m.chrs = "CP866 2";
    m.tzutcMinutes = 180;
    m.echomail = true;
    m.origin = "Home";
    // The blanks after "mine" and the empty lines at the end must go, while the empty line inside
    // stays.
    m.body = "Hello!\n\n MB> quote\nmine  \n\n\n";
    const QString k = QChar(1);
    // Taken from the code under test, so the expected text holds whatever follows the name.
    const QString pid = ProgramName();
    EXPECT_EQ(BuildMessageText(m),
              k + "MSGID: 2:5020/1234.5 001a2b3c\r" + k + "REPLY: 2:5020/99 0badf00d\r" + k +
                  "PID: " + pid + "\r" + k + "CHRS: CP866 2\r" + k + "TZUTC: 0300\r" +
                  "Hello!\r\r MB> quote\rmine\r--- " + pid + "\r * Origin: Home (2:5020/1234.5)\r");

    // Netmail: no REPLY without one, no tearline and origin; a typed 0x01
    // or NUL cannot make a kludge or end the text.
    m.reply.clear();
    m.echomail = false;
    m.tzutcMinutes = -300;
    // Joined from pieces because a NUL inside a literal would end the string. Without its 0x01 the
    // fake kludge becomes plain text after "a", CR LF counts as one line end, and the NUL drops
    // out, giving "bc".
    m.body = QString("a") + QChar(1) + "MSGID: fake\r\nb" + QChar(0) + "c";
    EXPECT_EQ(BuildMessageText(m), k + "MSGID: 2:5020/1234.5 001a2b3c\r" + k + "PID: " + pid +
                                       "\r" + k + "CHRS: CP866 2\r" + k +
                                       "TZUTC: -0500\raMSGID: fake\rbc\r");
    EXPECT_TRUE(pid.startsWith("Korvina "));
}

TEST(Encoding, ExactOrNothing) {
    const QString russian = QString::fromUtf8("Привет ╔═╗");
    const auto cp866 = EncodeExactly(russian, "CP866");
    ASSERT_TRUE(cp866);
    EXPECT_EQ(*cp866, std::string("\x8f\xe0\xa8\xa2\xa5\xe2 \xc9\xcd\xbb"));
    // One character outside the charset fails the whole text; nothing is replaced by a substitute.
    EXPECT_FALSE(EncodeExactly(QString::fromUtf8("Grüße €"), "CP866"));
    EXPECT_FALSE(EncodeExactly(QString::fromUtf8("Привет"), "ISO-8859-1"));
    EXPECT_EQ(EncodeExactly(QString::fromUtf8("€"), "UTF-8"), std::string("\xe2\x82\xac"));
    // An unknown charset fails even for plain ASCII.
    EXPECT_FALSE(EncodeExactly("abc", "NO-SUCH-CHARSET"));
    // Long texts go through in pieces.
    const QString longText(20000, QChar(0x0416));
    const auto many = EncodeExactly(longText, "CP866");
    ASSERT_TRUE(many);
    // The letter takes one byte in CP866, so a lost or doubled character where pieces meet would
    // change the count.
    EXPECT_EQ(many->size(), 20000u);
}

TEST(Draft, ReplyInEchomailAndByNetmail) {
    Original o;
    o.fromName = "Max Brown";
    o.toName = "All";
    o.subject = "Re: Re: Tea";
    o.text = QString(QChar(1)) +
             "MSGID: 2:5020/99.1 0badf00d\rIs tea good?\r--- X\r * Origin: Max's "
             "place (2:5020/99.1)\r";
    o.msgid = "2:5020/99.1 0badf00d";
    const std::vector<FtnAddress> from = {{2, 5020, 1234, 5}};

    const Draft echo = ReplyDraft(o, false, "Pavel Kelmo", from, 78);
    EXPECT_EQ(echo.toName, "Max Brown");
    // The echo draft leaves the address empty although the MSGID has one; only the netmail draft
    // below fills it in.
    EXPECT_EQ(echo.toAddress, "");
    EXPECT_EQ(echo.subject, "Re: Tea");
    EXPECT_EQ(echo.reply, "2:5020/99.1 0badf00d");
    EXPECT_EQ(echo.body, "Hello Max!\n\n MB> Is tea good?\n\n");
    // The cursor stands behind the quote, where the answer is typed.
    EXPECT_EQ(echo.cursor, echo.body.size());
    EXPECT_EQ(echo.fromName, "Pavel Kelmo");

    const Draft net = ReplyDraft(o, true, "Pavel Kelmo", from, 78);
    EXPECT_TRUE(net.netmail);
    EXPECT_EQ(net.toAddress, "2:5020/99.1");  // from the MSGID: the record has none
}

// Each source names a different node, 7, 99 and 55, so the result shows which was used. They are
// taken away one by one: a zero address counts as missing, and so does a MSGID that does not begin
// with a FidoNet address.
TEST(Draft, TheSendersAddressFromRecordMsgidOrOrigin) {
    Original o;
    o.from = {2, 5020, 7, 0};
    o.msgid = "2:5020/99 1";
    o.text = " * Origin: x (2:5020/55)\r";
    auto a = SenderAddress(o);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->node, 7);
    o.from = {};
    a = SenderAddress(o);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->node, 99);
    o.msgid = "<abc@example.org> 1";
    a = SenderAddress(o);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->node, 55);
    o.text = "no origin\r";
    EXPECT_FALSE(SenderAddress(o));
}

TEST(Draft, FromChoicesAreaAddressFirstThenTheAkasOnce) {
    const auto choices =
        FromChoices({2, 5020, 1234, 5}, {"2:5020/1234.5", "none", "garbage", "2:50/1", "2:50/1"});
    // Five AKAs add one choice: the first repeats the area's address, two do not parse, and the
    // last repeats 2:50/1.
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].point, 5);
    EXPECT_EQ(choices[1].net, 50);
    // A zero area address is no choice of its own.
    EXPECT_EQ(FromChoices({}, {"2:50/1"}).size(), 1u);
    EXPECT_TRUE(FromChoices({}, {}).empty());
}

TEST(Draft, NewMessages) {
    const Draft echo = NewDraft(false, "Pavel Kelmo", {});
    EXPECT_EQ(echo.toName, "All");
    EXPECT_EQ(echo.body, "Hello All!\n\n");
    EXPECT_TRUE(echo.reply.isEmpty());
    const Draft net = NewDraft(true, "Pavel Kelmo", {});
    // Netmail has no default addressee, so the greeting stands without a name.
    EXPECT_EQ(net.toName, "");
    EXPECT_EQ(net.body, "Hello!\n\n");
}

}  // namespace
