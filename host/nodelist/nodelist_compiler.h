// The nodelist compiler: reads FidoNet nodelist and pointlist files and writes
// one plain-text listing with every listed system on a line of its own.
//
// A run is BeginCompile, CompileFile for each input in order, WriteListing,
// EndCompile. Entries live only inside a run. Files that cannot be opened are
// reported through the platform's message box ("Unable to open <path>",
// caption "Error") and the run goes on with the next file.
//
// No Qt here: the preferences page and the command-line program both drive
// this one class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korvina/plugin.h"

namespace korvina {

// Taken from a line's keyword field without regard to case.
enum class NodelistEntryKind : int32_t {
    Other = -1,  // any keyword not below; listed like a node of the current net
    Node = 0,    // empty keyword
    Zone = 1,
    Region = 2,
    Host = 3,
    Hub = 4,
    Hold = 5,
    Pvt = 6,
    Boss = 7,
    Point = 8,
};

// One listed system. Texts are byte strings in the file's own code page; a
// NUL or any other byte inside a field is kept as it is.
struct NodelistEntry {
    NodelistEntryKind kind = NodelistEntryKind::Node;
    // The line's second field as a decimal number; 0 for a Boss line.
    int32_t number = 0;
    FtnAddress address{0, 0, 0, 0};
    std::string bbs;    // underscores turned into spaces
    std::string place;  // underscores turned into spaces
    std::string name;   // underscores turned into spaces
    std::string phone;  // as read
    std::string other;  // everything behind the sixth comma, as read

    bool operator==(const NodelistEntry& o) const;
};

// Cuts one line (without its line end) into an entry's kind, number and
// texts. The address is left zero: it depends on the lines before.
//
// The number field is read like a C decimal: leading white space skipped, an
// optional sign, then digits up to the first non-digit; 0 when there are
// none. However many digits there are, the value is taken modulo 2^32 and
// read as a two's-complement int32, so the low 16 bits that the address keeps
// are always the written number modulo 65536.
//
// A line with fewer than six commas has the fields it has; the missing ones
// are empty and the last field present runs to the end of the line.
NodelistEntry SplitNodelistLine(std::string_view line);

// The address context carried from line to line within one file.
struct NodelistCounters {
    int32_t currentZone = 0;
    int32_t currentNet = 0;
    int32_t currentNode = 0;
};

class NodelistCompiler {
  public:
    // The listing path as the system spells it; it goes through HostPath.
    static constexpr char kDefaultListingPath[] = "f:\\nodelist.ndl";

    NodelistCompiler();
    explicit NodelistCompiler(std::string listingPath);
    ~NodelistCompiler();
    NodelistCompiler(const NodelistCompiler&) = delete;
    NodelistCompiler& operator=(const NodelistCompiler&) = delete;

    void SetListingPath(std::string path);
    const std::string& ListingPath() const { return listingPath_; }

    // Opens a run and empties the entries.
    void BeginCompile();
    // Reads one file and appends its entries. 1 when it was read to its end
    // (or to a Ctrl-Z); 0 when it could not be opened, or read, or a line of
    // it did not fit in memory (after a message box; the entries of the lines
    // before stay); -1 when no run is open.
    int CompileFile(std::string_view path);
    // The same for a file's content already in memory: 1, or -1 when no run
    // is open.
    int CompileBytes(std::string_view data);
    // Writes every entry to the listing file, replacing it. The number of
    // entries written; 0 when the listing cannot be created or written
    // (after a message box); -1 when no run is open.
    int WriteListing();
    // The bytes WriteListing would write.
    std::string ListingBytes() const;
    // Empties the entries and closes the run.
    void EndCompile();

    bool IsOpen() const { return open_ != 0; }
    size_t EntryCount() const;
    // A copy of entry `index` (< EntryCount()), for inspection.
    NodelistEntry EntryAt(size_t index) const;
    // The counters as the last CompileFile left them.
    const NodelistCounters& Counters() const { return counters_; }

  private:
    class Store;

    void AddLine(std::string_view line);

    std::string listingPath_;
    uint32_t open_ = 0;
    NodelistCounters counters_;
    std::unique_ptr<Store> store_;
};

}  // namespace korvina
