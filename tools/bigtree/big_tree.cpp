/*
 * Plans, writes and later extends trees of JAM bases with the FastEcho configurations that list
 * them. Write takes the area list from BigSystemAreas, fills each base through WriteBase and
 * Message, writes the configurations through WriteConfig, and leaves a stamp with the text of
 * Sizes::Describe, which IsWritten compares to tell whether a tree can be reused. The random
 * choices come from generators seeded by the caller's values, and which messages are deleted
 * follows from their numbers alone. AppendMessages works on a base already on disk and goes on
 * from the numbers and sizes found there.
 */
#include "tools/bigtree/big_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/bytes.h"
#include "platform/files.h"
#include "tests/support/fastecho_writer.h"
#include "tests/support/jam_writer.h"

namespace korvina::bigtree {

namespace fs = std::filesystem;
using fixtures::JamMessageLayout;

namespace {

constexpr uint32_t kDeletedAttribute = 0x80000000u;
constexpr size_t kActiveOffset = 12;  // of the fixed header: messages not deleted
constexpr size_t kModCounterOffset = 8;
constexpr size_t kFastEchoAreaLimit = 65535;  // the configuration counts areas in 16 bits

const char* const kSenders[] = {"Pavel Kelmo",   "Ivan Petrov", "Sergey Orlov", "Anna Volkova",
                                "Oleg Smirnov",  "Max Belov",   "Dmitry Lis",   "Elena Gromova",
                                "Yuri Sokolov",  "Nina Popova", "Boris Kuzin",  "Olga Markova",
                                "Artem Zaitsev", "Vera Ivanova"};
const char* const kSubjects[] = {"Re: modem settings", "Nodelist segment", "Re: tosser question",
                                 "Weekly rules",       "Re: Re: offtopic", "Points wanted",
                                 "File echo news",     "Re: charset mess", "Hello all"};

// A SEEN-BY line of about `length` bytes, cut at a space.
std::string SeenBy(size_t length) {
    std::string line;
    int net = 5020;
    int node = 1;
    while (line.size() < length) {
        if (node > 9000) {
            ++net;
            node = 1;
        }
        // Only the first entry of the line or of a net carries the net number: 5020/1 8 15 and so
        // on up to 8996, after which the next entry is 5021/1.
        line += line.empty() || node == 1 ? std::to_string(net) + "/" + std::to_string(node)
                                          : std::to_string(node);
        line += ' ';
        node += 7;
    }
    // The loop runs past the length, so the line is cut to it and then back to the last space,
    // which drops a number that may be cut in half. For length 8, the text "5020/1 8 " becomes
    // "5020/1 8" and then "5020/1".
    line.resize(length);
    if (const size_t space = line.find_last_of(' '); space != std::string::npos && space > 0)
        line.resize(space);
    return line;
}

// What a tosser stores for one echomail message, padded with SEEN-BY to about
// `headerBytes` bytes of header.
JamMessageLayout Message(int number, int headerBytes, std::mt19937& random) {
    const char* from = kSenders[random() % std::size(kSenders)];
    const char* subject = kSubjects[random() % std::size(kSubjects)];
    char msgid[48];
    std::snprintf(msgid, sizeof msgid, "2:5020/%u.%u %08x",
                  static_cast<unsigned>(100 + random() % 900), static_cast<unsigned>(random() % 20),
                  static_cast<unsigned>(random()));
    std::string body = "Hello All!\r\r";
    const int lines = 2 + static_cast<int>(random() % 6);
    for (int i = 0; i < lines; ++i)
        body += "This is line " + std::to_string(i + 1) + " of message " + std::to_string(number) +
                ", written only to fill a base.\r";
    body += "\r--- crashmail\r * Origin: A generated point (2:5020/1234.5)\r";
    JamMessageLayout m = fixtures::JamEchoMessage(
        from, random() % 4 == 0 ? kSenders[random() % std::size(kSenders)] : "All", subject, body,
        msgid, {"PID: GoldED+ 1.1.5", "TZUTC: 0300", "CHRS: CP866 2"});
    // Deletion depends on the number alone, so WriteBase and AppendMessages can work out the
    // active count without looking at the messages.
    if (IsDeleted(number))
        m.attribute = kDeletedAttribute;
    size_t used = fixtures::kJamMessageHeaderSize;
    for (const auto& s : m.subfields)
        if (s.id != fixtures::kJamSeenBy)
            used += 8 + s.data.size();
    // SEEN-BY fills what the other subfields leave, less 8 bytes for its own subfield header: with
    // headerBytes 480 and used 300 it gets 172. When there is no room it still gets 8, so the
    // header comes out larger than asked. The comparison comes before the subtraction because the
    // difference is unsigned and would wrap.
    const size_t seenBy = std::max<size_t>(
        8, static_cast<size_t>(headerBytes) > used + 8 ? headerBytes - used - 8 : 0);
    for (auto& s : m.subfields)
        if (s.id == fixtures::kJamSeenBy)
            s.data = SeenBy(seenBy);
    return m;
}

bool WriteBase(const std::string& basePath, int messages, int headerBytes, std::mt19937& random,
               std::string& error) {
    fixtures::JamBaseLayout layout;
    layout.messages.reserve(static_cast<size_t>(messages));
    for (int i = 0; i < messages; ++i)
        layout.messages.push_back(Message(i + 1, headerBytes, random));
    // Half of the areas have been read up to somewhere, by the user "Sysop".
    if (random() % 2 == 0 && messages > 0)
        layout.lastRead = 1 + static_cast<uint32_t>(random() % static_cast<unsigned>(messages));
    fixtures::JamFiles files = fixtures::BuildJamBase(layout);
    // The active count must leave out deleted messages, so it is set here, before the files are
    // written: 300 messages give 300 - 3 = 297.
    platform::StoreU32(&files.jhr[kActiveOffset],
                       static_cast<uint32_t>(messages - DeletedAmong(messages)));
    if (!fixtures::WriteJamFiles(basePath, files)) {
        error = "cannot write " + basePath;
        return false;
    }
    return true;
}

bool WriteConfig(const std::string& driveD, const std::vector<fixtures::FastEchoArea>& areas,
                 std::string& error) {
    if (areas.size() > kFastEchoAreaLimit) {
        error = "a FastEcho configuration lists at most 65,535 areas";
        return false;
    }
    fixtures::FastEchoLayout layout;
    layout.areas = areas;
    const std::string path = driveD + "/" + kFastEchoConfig;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (!fixtures::WriteFastEchoConfig(path, layout)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Changes ASCII letters only, whatever the locale; digits, colons and backslashes in a path pass
// through.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Pads with zeros to width but does not shorten longer numbers: "small" with width 3 gives
// small007 for 7 and small1234 for 1234. Prefix and digits together must fit in 31 characters, as
// snprintf cuts the rest.
std::string Numbered(const char* prefix, int n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%0*d", prefix, width, n);
    return buf;
}

}  // namespace

std::string Sizes::Describe() const {
    // IsWritten compares this whole text, so a field added to Sizes must be added here too, or a
    // tree made with another value of it would be reused. The keys are not the names that Set
    // takes: bigMessages here is big-messages there.
    std::ostringstream out;
    // The first line changes whenever the generator writes other bases for
    // the same sizes, so a tree made by an older one is made anew.
    out << "bigtree=2\nbigAreas=" << bigAreas << "\nbigMessages=" << bigMessages
        << "\nbigHeaderBytesFirst=" << bigHeaderBytesFirst
        << "\nbigHeaderBytesLast=" << bigHeaderBytesLast << "\nmediumAreas=" << mediumAreas
        << "\nmediumMessages=" << mediumMessages << "\nareas=" << areas << "\nsmallMin=" << smallMin
        << "\nsmallMax=" << smallMax << "\nheaderBytes=" << headerBytes
        << "\nmanyAreas=" << manyAreas << "\nmanyMessages=" << manyMessages << "\nseed=" << seed
        << "\n";
    return out.str();
}

bool Sizes::Set(std::string_view arg) {
    const size_t eq = arg.find('=');
    if (eq == std::string_view::npos)
        return false;
    const std::string_view name = arg.substr(0, eq);
    // strtol needs a terminating null, which a string_view does not promise, hence the copy.
    const std::string number(arg.substr(eq + 1));
    char* end = nullptr;
    const long value = std::strtol(number.c_str(), &end, 10);
    // The check of end refuses trailing characters as in "12x", and the empty check refuses
    // "areas=". The upper limit keeps the value within int and also catches the LONG_MAX that
    // strtol returns on overflow. No field has been changed at this point.
    if (number.empty() || *end != '\0' || value < 0 || value > 10000000)
        return false;
    struct Field {
        const char* name;
        int Sizes::*field;
    };
    for (const Field& f :
         {Field{"areas", &Sizes::areas}, Field{"big", &Sizes::bigAreas},
          Field{"big-messages", &Sizes::bigMessages},
          Field{"big-first", &Sizes::bigHeaderBytesFirst},
          Field{"big-last", &Sizes::bigHeaderBytesLast}, Field{"medium", &Sizes::mediumAreas},
          Field{"medium-messages", &Sizes::mediumMessages}, Field{"small-min", &Sizes::smallMin},
          Field{"small-max", &Sizes::smallMax}, Field{"header", &Sizes::headerBytes},
          Field{"many", &Sizes::manyAreas}, Field{"many-messages", &Sizes::manyMessages}}) {
        if (name == f.name) {
            this->*f.field = static_cast<int>(value);
            return true;
        }
    }
    // Handled apart from the table because seed is unsigned and the table's member pointers are to
    // int.
    if (name == "seed") {
        seed = static_cast<uint32_t>(value);
        return true;
    }
    return false;
}

// Uses a generator of its own, so calling it again with the same sizes gives the same list; that
// is how a caller can know what Write made without reading the tree.
std::vector<Area> BigSystemAreas(const Sizes& sizes) {
    std::vector<Area> areas;
    std::mt19937 random(sizes.seed);
    for (int i = 0; i < sizes.bigAreas; ++i) {
        // Interpolates evenly from first to last: 360 and 790 over three areas give 360, 575 and
        // 790. A single area is handled apart because the divisor would be zero.
        const int bytes = sizes.bigAreas == 1
                              ? sizes.bigHeaderBytesFirst
                              : sizes.bigHeaderBytesFirst +
                                    (sizes.bigHeaderBytesLast - sizes.bigHeaderBytesFirst) * i /
                                        (sizes.bigAreas - 1);
        areas.push_back({"RU.BIG." + std::to_string(i + 1), Numbered("big", i + 1, 1),
                         sizes.bigMessages, bytes});
    }
    for (int i = 0; i < sizes.mediumAreas; ++i)
        areas.push_back({Numbered("RU.MEDIUM.", i + 1, 2), Numbered("medium", i + 1, 2),
                         sizes.mediumMessages, sizes.headerBytes});
    // The areas size is the total, so the defaults leave 300 - 3 - 30 = 267 small ones. If the big
    // and medium areas alone exceed it, there are no small ones and the list is longer than that
    // total.
    const int small = std::max(0, sizes.areas - sizes.bigAreas - sizes.mediumAreas);
    const int span = std::max(0, sizes.smallMax - sizes.smallMin);
    for (int i = 0; i < small; ++i) {
        // Both ends are included: 50 to 1000 gives a span of 950, and random() % 951 adds 0 to
        // 950. A maximum below the minimum gives smallMin for each area.
        const int messages =
            sizes.smallMin + (span > 0 ? static_cast<int>(random() % (span + 1)) : 0);
        areas.push_back({Numbered("RU.SMALL.", i + 1, 3), Numbered("small", i + 1, 3), messages,
                         sizes.headerBytes});
    }
    // Stable, so areas of equal size keep the order they were made in. Write draws random numbers
    // in this order, so the contents of the bases depend on it.
    std::stable_sort(areas.begin(), areas.end(),
                     [](const Area& a, const Area& b) { return a.messages > b.messages; });
    return areas;
}

// Looks at the stamp alone, not at the bases, so its answer rests on Write removing the stamp
// first and making it last. A missing stamp leaves the stream failed and gives false.
bool IsWritten(const std::string& root, const Sizes& sizes) {
    std::ifstream in(root + "/" + kStamp);
    std::stringstream text;
    text << in.rdbuf();
    return in && text.str() == sizes.Describe();
}

bool Write(const std::string& root, const Sizes& sizes, std::string& error, std::FILE* progress) {
    std::error_code ec;
    // Goes before anything else is touched, so a run that stops halfway leaves no stamp for
    // IsWritten to accept.
    fs::remove(root + "/" + kStamp, ec);
    // Removing whole parts keeps bases of an earlier run with more areas from lingering; other
    // files in root stay.
    for (const char* part : {kTree, kMany, kManyExact, kManyUpper, kEmpty})
        fs::remove_all(root + "/" + part, ec);
    const std::string tree = root + "/" + kTree;
    const std::string echo = tree + "/" + kEchoDirectory;
    fs::create_directories(echo, ec);
    fs::create_directories(root + "/" + kMany + "/echo", ec);
    if (ec) {
        error = "cannot make the directories below " + root + ": " + ec.message();
        return false;
    }

    // Listed in configuration order: small and medium areas first, the big
    // ones among them, as a real list sorted by name would have them.
    std::vector<Area> areas = BigSystemAreas(sizes);
    std::vector<fixtures::FastEchoArea> listed;
    // One generator runs through the big system and then the many small areas, so a base's content
    // depends on the draws made before it. A change to their number or order changes later bases,
    // and the bigtree number in Describe must then go up.
    std::mt19937 random(sizes.seed + 1);
    size_t written = 0;
    for (const Area& area : areas) {
        if (!WriteBase(echo + "/" + area.base, area.messages, area.headerBytes, random, error))
            return false;
        // The configuration needs the path as seen on drive D, not the host path just written:
        // tree/fido/echo/big1 is listed as d:\fido\echo\big1.
        listed.push_back(
            {area.tag, std::string("d:\\fido\\echo\\") + area.base, "Generated area " + area.tag});
        written += static_cast<size_t>(area.messages);
        if (progress && (listed.size() % 25 == 0 || listed.size() == areas.size()))
            std::fprintf(progress, "\r%zu of %zu bases, %zu messages", listed.size(), areas.size(),
                         written);
    }
    // Only the listing is put in name order; the bases were written biggest first. Names compare
    // as text, so RU.BIG.10 would stand before RU.BIG.2.
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    if (!WriteConfig(tree, listed, error))
        return false;
    if (progress)
        std::fprintf(progress, "\n");

    // Each small base is written once but listed twice under the same tag, so the two
    // configurations differ only in how the path is spelt.
    std::vector<fixtures::FastEchoArea> exact;
    std::vector<fixtures::FastEchoArea> upper;
    for (int i = 0; i < sizes.manyAreas; ++i) {
        const std::string base = Numbered("a", i + 1, 4);
        if (!WriteBase(root + "/" + kMany + "/echo/" + base, sizes.manyMessages, sizes.headerBytes,
                       random, error))
            return false;
        const std::string tag = Numbered("NET.AREA.", i + 1, 4);
        exact.push_back({tag, "e:\\echo\\" + base, ""});
        upper.push_back({tag, Upper("e:\\echo\\" + base), ""});
        if (progress && (i + 1) % 500 == 0)
            std::fprintf(progress, "\r%d of %d small bases", i + 1, sizes.manyAreas);
    }
    if (progress && sizes.manyAreas > 0)
        std::fprintf(progress, "\n");
    if (!WriteConfig(root + "/" + kManyExact, exact, error) ||
        !WriteConfig(root + "/" + kManyUpper, upper, error) ||
        !WriteConfig(root + "/" + kEmpty, {}, error))
        return false;

    std::ofstream stamp(root + "/" + kStamp);
    stamp << sizes.Describe();
    // The flush brings a write error out here; left to the stream's destructor, it would go
    // unnoticed.
    if (!stamp.flush()) {
        error = "cannot write " + root + "/" + kStamp;
        return false;
    }
    return true;
}

// Builds the new messages as a base of their own in memory, moves its offsets by the sizes of the
// old files, and appends its parts without its fixed header. The last-read file is left alone.
bool AppendMessages(const std::string& basePath, int count, uint32_t seed) {
    auto jhr = platform::ReadWholeFile(basePath + ".jhr");
    auto jdt = platform::ReadWholeFile(basePath + ".jdt");
    auto jdx = platform::ReadWholeFile(basePath + ".jdx");
    if (!jhr || !jdt || !jdx || jhr->size() < fixtures::kJamFixedHeaderSize)
        return false;
    const uint32_t active = platform::LoadU32(jhr->data() + kActiveOffset);
    const uint32_t baseNumber = platform::LoadU32(jhr->data() + 20);
    const uint32_t existing = static_cast<uint32_t>(jdx->size() / 8);

    std::mt19937 random(seed);
    fixtures::JamBaseLayout layout;
    // Index entries take 8 bytes and deleted messages keep theirs, so the entry count gives the
    // next free number: a base that starts at 1 and has 300 entries goes on at 301.
    layout.baseMessageNumber = baseNumber + existing;
    for (int i = 0; i < count; ++i)
        layout.messages.push_back(
            Message(static_cast<int>(layout.baseMessageNumber) + i, 480, random));
    fixtures::JamFiles added = fixtures::BuildJamBase(layout);

    // The new headers point into the text and header files as they will be
    // once the new parts stand behind the old ones.
    const size_t headerShift = jhr->size() - fixtures::kJamFixedHeaderSize;
    // Text offsets count from the start of the new text alone, so each grows by the whole length
    // of the old .jdt.
    for (size_t at : added.headerOffsets) {
        uint8_t* h = &added.jhr[at];
        platform::StoreU32(h + fixtures::kJamTextOffsetOffset,
                           platform::LoadU32(h + fixtures::kJamTextOffsetOffset) +
                               static_cast<uint32_t>(jdt->size()));
    }
    // Header offsets in the index already include one fixed header, so only the old length beyond
    // it is added. With a fixed header of 1,024 bytes and an old .jhr of 5,000, the shift is 3,976
    // and the first new header moves from 1,024 to 5,000.
    for (size_t i = 0; i + 8 <= added.jdx.size(); i += 8)
        platform::StoreU32(&added.jdx[i + 4], platform::LoadU32(&added.jdx[i + 4]) +
                                                  static_cast<uint32_t>(headerShift));

    auto append = [](const std::string& path, const uint8_t* data, size_t size) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return static_cast<bool>(out.flush());
    };
    // Texts go first, then headers, then index entries, so each part is written after what it
    // points to. A failure stops the rest, and what was already appended stays.
    if (!append(basePath + ".jdt", added.jdt.data(), added.jdt.size()) ||
        !append(basePath + ".jhr", added.jhr.data() + fixtures::kJamFixedHeaderSize,
                added.jhr.size() - fixtures::kJamFixedHeaderSize) ||
        !append(basePath + ".jdx", added.jdx.data(), added.jdx.size()))
        return false;
    // The fixed header last, as a tosser updates it when it is done.
    uint32_t deleted = 0;
    // Counted one by one because DeletedAmong assumes numbers from 1. Numbers 301 to 400 include
    // one deleted message, 388, so the active count rises by 99.
    for (int i = 0; i < count; ++i)
        deleted += IsDeleted(static_cast<int>(layout.baseMessageNumber) + i) ? 1 : 0;
    // The modification counter and the active count lie side by side in the fixed header, so one
    // write of eight bytes replaces both.
    uint8_t fixed[8];
    platform::StoreU32(fixed, platform::LoadU32(jhr->data() + kModCounterOffset) + 1);
    platform::StoreU32(fixed + 4, active + static_cast<uint32_t>(count) - deleted);
    // Opening with in as well as out keeps the existing content; out alone would empty the file.
    std::fstream out(basePath + ".jhr", std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(kModCounterOffset);
    out.write(reinterpret_cast<const char*>(fixed), sizeof fixed);
    return static_cast<bool>(out.flush());
}

}  // namespace korvina::bigtree
