/*
 * Generates a made-up nodelist from a seed, line by line. WriteGeneratedNodelist keeps the current
 * zone, net and node and lets a random roll pick what comes next; System appends one entry to the
 * line being built, and Writer ends, counts and buffers that line on its way to the file. The
 * draws share one generator, so adding, dropping or reordering one changes the lines that follow.
 */
#include "tests/support/nodelist_writer.h"

#include <string_view>

#include "platform/files.h"

namespace korvina::fixtures {

namespace {

class Random {
  public:
    // Xorshift cannot leave a state of 0; the + 1 keeps seed 0 off it by starting from 1.
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Gives 0 to n - 1; n must not be 0.
    uint32_t Below(uint32_t n) { return Next() % n; }
    template <size_t N>
    std::string_view Pick(const std::string_view (&items)[N]) {
        return items[Below(N)];
    }

  private:
    uint32_t state_;
};

constexpr std::string_view kSystems[] = {
    "Night_Owl_BBS",  "The_Black_Cat", "Station_Nord",   "Ural_Express", "Polar_Fox",
    "Old_Lighthouse", "Byte_Bazaar",   "Silent_Harbour", "Kiev_Online",  "Baltic_Point",
};
constexpr std::string_view kPlaces[] = {
    "Moscow", "Saint_Petersburg", "Novosibirsk", "Kiev",  "Minsk",
    "Riga",   "Helsinki",         "Berlin",      "Praha", "Yekaterinburg",
};
constexpr std::string_view kNames[] = {
    "Ivan_Petrov",   "Sergey_Ivanov", "Anna_Smirnova",  "Dmitry_Kuznetsov", "Olga_Popova",
    "Pavel_Sokolov", "Elena_Volkova", "Andrey_Lebedev", "Marina_Kozlova",   "Yuri_Novikov",
};
constexpr std::string_view kFlags[] = {
    "33600,CM,XA,V34,V42B,IBN,INA:f1.n5020.z2.example.net",
    "9600,XA,V32B,V42B",
    "300,CM,IBN,ITN,INA:bbs.example.org,U,ENC",
    "14400,MO,XW,V32B,V42B,U,PING",
    "300,CM,IBN:24555,INA:node.example.com,IFC,IVM",
};

class Writer {
  public:
    explicit Writer(platform::File& file) : file_(file) {}
    void Line(GeneratedNodelist& stats) {
        line_ += "\r\n";
        stats.lines += 1;
        // Counted after the CR LF went on, so bytes matches what is sent to the file.
        stats.bytes += line_.size();
        buffer_ += line_;
        line_.clear();
        if (buffer_.size() >= 1 << 16)
            Flush();
    }
    // Once a write fails, ok_ stays false and later writes are skipped. The last call therefore
    // also reports a failure from the flushes inside Line, which ignores their result.
    bool Flush() {
        ok_ = ok_ && file_.Write(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok_;
    }
    std::string& Text() { return line_; }

  private:
    platform::File& file_;
    std::string buffer_;
    std::string line_;
    bool ok_ = true;
};

void System(std::string& out, Random& random, std::string_view keyword, uint32_t number,
            bool point) {
    out += keyword;
    out += ',';
    out += std::to_string(number);
    out += ',';
    out += point ? "Point_Station" : random.Pick(kSystems);
    out += ',';
    out += random.Pick(kPlaces);
    out += ',';
    out += random.Pick(kNames);
    out += ',';
    // Points are unpublished without a draw; of the other systems about one in eight is.
    if (point || random.Below(8) == 0) {
        out += "-Unpublished-";
    } else {
        out += "7-" + std::to_string(100 + random.Below(900)) + "-555-" +
               std::to_string(1000 + random.Below(9000));
    }
    out += ',';
    out += random.Pick(kFlags);
}

}  // namespace

std::optional<GeneratedNodelist> WriteGeneratedNodelist(const std::string& path, size_t lines,
                                                        uint32_t seed) {
    auto file = platform::File::Open(path, platform::File::Mode::Create);
    if (!file)
        return std::nullopt;
    Random random(seed);
    GeneratedNodelist stats;
    Writer w(*file);
    for (std::string_view header :
         {";A FidoNet Nodelist for Friday, December 18, 2026 -- Day number 352 : 12345", ";S",
          ";S Generated for tests: every system here is made up.", ";S"}) {
        w.Text() = header;
        w.Line(stats);
        stats.comments += 1;
    }
    uint32_t zone = 0;
    uint32_t net = 0;
    uint32_t node = 0;
    bool needHost = false;  // a zone's first systems belong to one of its nets
    // The four header lines already count, so a smaller `lines` still leaves those four.
    while (stats.lines < lines) {
        // The fixed 20 falls in the Host range, 8 to 29, and uses up no draw.
        const uint32_t roll = needHost ? 20 : random.Below(1000);
        needHost = false;
        std::string& out = w.Text();
        if (zone == 0 || roll < 2) {
            zone = zone % 6 + 1;
            System(out, random, "Zone", zone, false);
            // Host adds 1 to 20 before use: zone 2 starts at 200 and its first net is 201 to 220.
            net = zone * 100;
            needHost = true;
        } else if (roll < 8) {
            System(out, random, "Region", zone * 10 + random.Below(10), false);
        } else if (roll < 30) {
            net += 1 + random.Below(20);
            node = 0;
            System(out, random, "Host", net, false);
        } else if (roll < 60) {
            node += 1 + random.Below(5);
            System(out, random, "Hub", node, false);
        } else if (roll < 120) {
            // A pointlist section: the boss, then its points.
            out = "Boss," + std::to_string(zone) + ":" + std::to_string(net) + "/" +
                  std::to_string(node + 1);
            // Line empties the text that `out` refers to, so the first point starts on an empty
            // line.
            w.Line(stats);
            stats.bosses += 1;
            const uint32_t points = 1 + random.Below(6);
            // The section stops early when the requested line count is reached, possibly right
            // behind its Boss.
            for (uint32_t p = 1; p <= points && stats.lines < lines; ++p) {
                System(w.Text(), random, "Point", p, true);
                w.Line(stats);
            }
            // The section's lines are already ended; falling through would write and count an
            // empty one.
            continue;
        } else if (roll < 125) {
            out = ";S Net " + std::to_string(net) + " changes";
            stats.comments += 1;
        } else {
            node += 1 + random.Below(5);
            // Six of the nine are empty, so about two thirds of the nodes begin with the comma, as
            // in ",5,Polar_Fox".
            static constexpr std::string_view kKeywords[] = {"", "",    "",     "",    "",
                                                             "", "Pvt", "Hold", "Down"};
            System(out, random, random.Pick(kKeywords), node, false);
        }
        w.Line(stats);
    }
    if (!w.Flush())
        return std::nullopt;
    return stats;
}

}  // namespace korvina::fixtures
