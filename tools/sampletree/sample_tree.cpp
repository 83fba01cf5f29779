/*
 * Turns the sample letters and nodelist texts into the files of a point's drive D. WriteSampleTree
 * drives everything: it makes the directories, then writes the JAM bases and the FastEcho
 * configuration, the crashmail and husky configurations, the netmail directory, and last the
 * nodelist and pointlist. It stops at the first failure with a reason in the error string and
 * leaves behind what was already written. The area lists are built from SampleAreas in its order,
 * so the configurations and SampleEchoes agree index by index.
 */
#include "tools/sampletree/sample_tree.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "tests/support/fastecho_writer.h"
#include "tests/support/jam_writer.h"
#include "tests/support/msg_writer.h"
#include "tools/sampletree/sample_mail.h"

namespace korvina::sampletree {

namespace {

namespace fs = std::filesystem;
using fixtures::JamMessageLayout;

// WriteSampleTree stores the bases in fido/echo below drive D's directory. This prefix has to name
// the same place, or the FastEcho configuration would point at bases that are not there.
constexpr char kEchoDosDirectory[] = "d:\\fido\\echo\\";

// Text as the tosser stores it: CP866 with CR line ends.
std::string Oem(std::string_view utf8) {
    return platform::ConvertCodePage(utf8, "UTF-8", "CP866");
}
// The replacement runs on the converted bytes and swaps one byte for one, so the length stays as
// Oem left it: "a\nb" becomes "a\rb".
std::string OemLines(std::string_view utf8) {
    std::string text = Oem(utf8);
    for (char& c : text) {
        if (c == '\n')
            c = '\r';
    }
    return text;
}
// Expects bare '\n' line ends: "a\nb\n" grows from 4 to 6 bytes, while a text that already had CR
// LF would end up with two CRs per line.
std::string CrLfLines(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Writes the bytes as given, with no code page conversion and no change of line ends. The Linux
// tosser configurations need that; nodelists go through WriteTextFile instead.
bool WritePlainFile(const fs::path& path, const std::string& text, std::string& error) {
    if (fixtures::WriteBytes(path.string(), std::vector<uint8_t>(text.begin(), text.end())))
        return true;
    error = "cannot write " + path.string();
    return false;
}

// The NETMAIL entry comes before the AREA entries, which puts netmail at index 0 for a reader that
// keeps file order and moves each echo up by one.
std::string CrashmailPrefs() {
    std::string out =
        "; crashmail.prefs of the sample point. crashmail runs in the fido/ directory,\n"
        "; so the paths below are taken from there.\n"
        "SYSOP \"" +
        std::string(kSampleSysop) +
        "\"\n"
        "AKA " +
        kSampleAddress +
        "\n"
        "DOMAIN \"FidoNet\"\n"
        "LOGFILE \"crashmail.log\"\n"
        "INBOUND \"inbound\"\n"
        "OUTBOUND \"outbound\"\n"
        "TEMPDIR \"tmp\"\n"
        "CREATEPKTDIR \"tmp\"\n"
        "PACKETDIR \"outbound\"\n"
        "DUPEFILE \"crashmail.dupes\" 200\n"
        "STATSFILE \"crashmail.stats\"\n"
        "NODE 2:5020/1234.0 \"\" \"\"\n\n"
        "NETMAIL \"NetMail\" " +
        kSampleAddress +
        " MSG \"mail/kelmo\"\n"
        "DESCRIPTION \"NetMail box\"\n";
    for (const Area& area : SampleAreas()) {
        out += "\nAREA \"" + area.tag + "\" " + kSampleAddress + " JAM \"echo/" + area.file +
               "\"\nEXPORT %2:5020/1234.0\nDESCRIPTION \"" + area.description + "\"\n";
    }
    return out;
}

// The FIDO variable holds the full path of the fido directory, so a tree that is moved later still
// names its old place here. It is set before the first [FIDO] that uses it. The Include gives only
// the file name, "fidoconfig.areas", as both files lie in the same directory.
std::string Fidoconfig(const fs::path& fido) {
    return "# fidoconfig of the sample point; the echo areas are in an include.\n"
           "Sysop " +
           std::string(kSampleSysop) +
           "\n"
           "Address " +
           kSampleAddress +
           "@fidonet\n"
           "set FIDO=" +
           fido.string() +
           "\n"
           "NetmailArea NetMail [FIDO]/mail/kelmo -b Msg -d \"NetMail box\"\n"
           "Include " +
           fs::path(kFidoconfigAreas).filename().string() + "\n";
}

// The [FIDO] in these lines is set by the main file ahead of its Include, so this text does not
// stand alone.
std::string FidoconfigAreas() {
    std::string out = "# The echo areas, all JAM.\nEchoAreaDefaults -b Jam\n";
    for (const Area& area : SampleAreas()) {
        out += "EchoArea " + area.tag + " [FIDO]/echo/" + area.file + " -d \"" + area.description +
               "\" 2:5020/1234\n";
    }
    return out;
}

// Fields that sscanf does not reach keep their zero: "2:5020/777" gives point 0, and
// "2:5020/1234.5" fills all four. A malformed text raises no error, and the casts keep only the
// low 16 bits.
fixtures::MsgAddress ParseAddress(const std::string& text) {
    unsigned zone = 0, net = 0, node = 0, point = 0;
    std::sscanf(text.c_str(), "%u:%u/%u.%u", &zone, &net, &node, &point);
    return {static_cast<uint16_t>(zone), static_cast<uint16_t>(net), static_cast<uint16_t>(node),
            static_cast<uint16_t>(point)};
}

// The lines carry no leading control byte. Netmail takes all of them, while EchoMessage drops the
// one that begins with "PID: ", so that prefix must stay the same in both places.
std::vector<std::string> CommonKludges(const Letter& letter) {
    std::vector<std::string> kludges;
    if (!letter.pid.empty())
        kludges.push_back("PID: " + letter.pid);
    kludges.push_back("CHRS: CP866 2");
    kludges.push_back("TZUTC: 0300");
    return kludges;
}

// An echomail letter as a tosser files it in a JAM base: names and subject
// in subfields, MSGID and REPLY in theirs, the other kludges as whole lines,
// two SEEN-BY lines and the PATH.
JamMessageLayout EchoMessage(const Letter& letter) {
    JamMessageLayout m;
    m.subfields.push_back({fixtures::kJamOriginAddress, letter.fromAddress, {}});
    m.subfields.push_back({fixtures::kJamMsgId, letter.fromAddress + " " + letter.msgidSerial, {}});
    if (!letter.replySerial.empty()) {
        m.subfields.push_back(
            {fixtures::kJamReplyId, letter.replyAddress + " " + letter.replySerial, {}});
    }
    if (!letter.pid.empty())
        m.subfields.push_back({fixtures::kJamPid, letter.pid, {}});
    for (const std::string& kludge : CommonKludges(letter)) {
        // rfind with position 0 can match only at the start of the string, so a kludge that merely
        // contains "PID: " further on is kept.
        if (kludge.rfind("PID: ", 0) == 0)
            continue;  // in its own subfield above
        m.subfields.push_back({fixtures::kJamKludge, kludge, {}});
    }
    // Names and subject are converted to CP866. Addresses, the PID and kludge lines are stored as
    // they are, so they should stay plain ASCII.
    m.subfields.push_back({fixtures::kJamSenderName, Oem(letter.from), {}});
    m.subfields.push_back({fixtures::kJamReceiverName, Oem(letter.to), {}});
    m.subfields.push_back({fixtures::kJamSubject, Oem(letter.subject), {}});
    m.subfields.push_back({fixtures::kJamSeenBy, "463/68 5020/1 100 777 1234 1300 1400", {}});
    m.subfields.push_back({fixtures::kJamSeenBy, "5030/112 5054/21", {}});
    m.subfields.push_back({fixtures::kJamPath, "5030/112 5020/1 1234", {}});
    if (letter.kludgesOnly) {
        m.emptyAsNul = false;
    } else {
        m.text = OemLines(letter.body);
    }
    return m;
}

fixtures::StoredMessage NetmailMessage(const NetLetter& mail) {
    const Letter& letter = mail.letter;
    fixtures::StoredMessage m;
    m.from = Oem(letter.from);
    m.to = Oem(letter.to);
    m.subject = Oem(letter.subject);
    m.date = mail.date;
    m.orig = ParseAddress(letter.fromAddress);
    m.dest = ParseAddress(mail.toAddress);
    // Mail from 2:5020/1234.5 parses to node 1234 and point 5 and counts as outgoing, with
    // attributes 0x0109 and no reads. Other mail gets 0x0005 and one read.
    const bool outgoing = m.orig.point == 5 && m.orig.node == 1234;
    // Private; what we wrote is local and sent, what came in was received.
    m.attributes = outgoing ? 0x0001 | 0x0100 | 0x0008 : 0x0001 | 0x0004;
    m.timesRead = outgoing ? 0 : 1;
    m.msgid = letter.fromAddress + " " + letter.msgidSerial;
    if (!letter.replySerial.empty()) {
        m.kludges.push_back("REPLY: " + letter.replyAddress + " " + letter.replySerial);
    }
    for (const std::string& kludge : CommonKludges(letter))
        m.kludges.push_back(kludge);
    m.body = OemLines(letter.body);
    return m;
}

// No code page conversion happens here. "abc\n" is stored as "abc", CR, LF and the Ctrl-Z; a text
// without a final '\n' would have the Ctrl-Z stuck to its last line.
bool WriteTextFile(const fs::path& path, const std::string& text, std::string& error) {
    // Nodelists travel with CR LF line ends and a Ctrl-Z at the end.
    std::string bytes = CrLfLines(text) + '\x1A';
    if (fixtures::WriteBytes(path.string(), std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
        return true;
    }
    error = "cannot write " + path.string();
    return false;
}

}  // namespace

std::vector<SampleEcho> SampleEchoes() {
    std::vector<SampleEcho> echoes;
    for (const Area& area : SampleAreas()) {
        echoes.push_back({area.tag, kEchoDosDirectory + area.file, Oem(area.description),
                          area.letters.size(), area.lastRead});
    }
    return echoes;
}

bool WriteSampleTree(const std::string& root, std::string& error) {
    std::error_code ec;
    const fs::path top = fs::absolute(root, ec);
    if (ec) {
        error = "cannot resolve " + root + ": " + ec.message();
        return false;
    }
    const fs::path d = top / "d";
    // create_directories also makes missing parents and accepts directories that exist, so a
    // second run over the same root gets past this step. Failures come back in ec, not as
    // exceptions.
    for (const fs::path& dir : {d / "fido" / "fe", d / "fido" / "etc", d / "fido" / "echo",
                                d / kNetmailDirectory, d / "fido" / "nodelist", top / "f"}) {
        fs::create_directories(dir, ec);
        if (ec) {
            error = "cannot create " + dir.string() + ": " + ec.message();
            return false;
        }
    }

    fixtures::FastEchoLayout config;
    // A real configuration carries node records and an extension block in
    // front of the areas; the reader has to step over both.
    config.nodeCount = 3;
    config.nodeRecordSize = 180;
    config.extensionSize = 256;
    // One pass fills the configuration and writes each base, so an area cannot be listed without
    // its base. The configuration is written only after all bases succeeded.
    for (const Area& area : SampleAreas()) {
        config.areas.push_back({area.tag, kEchoDosDirectory + area.file, Oem(area.description)});

        fixtures::JamBaseLayout base;
        for (const Letter& letter : area.letters)
            base.messages.push_back(EchoMessage(letter));
        // Read so far by the tree's point, and by the name the reader starts
        // with when no name is set, so that either finds its place.
        if (area.lastRead) {
            base.lastReads = {{"Pavel Kelmo", *area.lastRead, *area.lastRead},
                              {"Fred Sample", *area.lastRead, *area.lastRead}};
        }
        const fs::path basePath = d / "fido" / "echo" / area.file;
        // The path has no extension; the .jhr, .jdt, .jdx and .jlr files are named from it.
        if (!fixtures::WriteJamBase(basePath.string(), base)) {
            error = "cannot write the JAM base " + basePath.string();
            return false;
        }
    }
    const fs::path configPath = d / kFastEchoConfig;
    if (!fixtures::WriteFastEchoConfig(configPath.string(), config)) {
        error = "cannot write " + configPath.string();
        return false;
    }

    // The || chain stops at the first failed write, so the reason in error belongs to that file.
    if (!WritePlainFile(d / kCrashmailPrefs, CrashmailPrefs(), error) ||
        !WritePlainFile(d / kFidoconfig, Fidoconfig(d / "fido"), error) ||
        !WritePlainFile(d / kFidoconfigAreas, FidoconfigAreas(), error)) {
        return false;
    }

    // The order of the letters decides their file names, 1.msg onwards, and kNetmailLastRead
    // counts in the same numbering. Reordering the letters changes which one opens first.
    std::vector<fixtures::StoredMessage> netmail;
    for (const NetLetter& mail : SampleNetmail())
        netmail.push_back(NetmailMessage(mail));
    const fs::path mailDir = d / kNetmailDirectory;
    if (!fixtures::WriteMsgArea(mailDir.string(), netmail, kNetmailLastRead)) {
        error = "cannot write the netmail directory " + mailDir.string();
        return false;
    }

    return WriteTextFile(d / kNodelist, SampleNodelist(), error) &&
           WriteTextFile(d / kPointlist, SamplePointlist(), error);
}

}  // namespace korvina::sampletree
