#include "host/nodelist/nodelist_compiler.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host/nodelist/block_arena.h"
#include "host/nodelist/listing_writer.h"
#include "host/nodelist/nodelist_fields.h"
#include "platform/files.h"
#include "platform/line_reader.h"
#include "platform/messagebox.h"

namespace korvina {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

void ShowError(std::string_view what, std::string_view path) {
    std::string text(what);
    text.append(path);
    platform::MessageBox(nullptr, text, "Error", platform::MB_OK);
}

uint16_t Low16(int32_t value) {
    return static_cast<uint16_t>(static_cast<uint32_t>(value));
}

}  // namespace

bool NodelistEntry::operator==(const NodelistEntry& o) const {
    return kind == o.kind && number == o.number && address.zone == o.address.zone &&
           address.net == o.address.net && address.node == o.address.node &&
           address.point == o.address.point && bbs == o.bbs && place == o.place && name == o.name &&
           phone == o.phone && other == o.other;
}

NodelistEntry SplitNodelistLine(std::string_view line) {
    const nodelist::LineFields fields = nodelist::SplitFields(line);
    NodelistEntry entry;
    entry.kind = fields.kind;
    entry.number = fields.number;
    std::string* texts[nodelist::kTextFields] = {&entry.bbs, &entry.place, &entry.name,
                                                 &entry.phone, &entry.other};
    for (size_t i = 0; i < nodelist::kTextFields; ++i) {
        texts[i]->assign(nodelist::TextField(fields.texts, fields.end, i));
        if (i < nodelist::kSpacedFields) {
            nodelist::UnderscoresToSpaces(texts[i]->data(), texts[i]->size());
        }
    }
    return entry;
}

// All entries of a run. Each is kept as the listing line it will become,
// the lines back to back in large blocks, so that writing the listing is
// writing those blocks, and a listed system costs its line and one small
// record instead of five strings and their allocations; a weekly nodelist
// has hundreds of thousands of lines.
class NodelistCompiler::Store {
  public:
    struct Record {
        const char* line;                       // the listing line
        size_t textEnd[nodelist::kTextFields];  // where each text ends in it
        NodelistEntryKind kind;
        int32_t number;
        FtnAddress address;
    };

    void Add(const nodelist::LineFields& fields, FtnAddress address) {
        // The record's place first: if the line's memory then cannot be
        // had, nothing half made is left behind.
        if (count_ == blocks_.size() * kPerBlock) {
            blocks_.push_back(static_cast<Record*>(
                records_.Allocate(kPerBlock * sizeof(Record), alignof(Record))));
        }
        const size_t most = nodelist::kListingLineOverhead + fields.texts.size();
        char* line = static_cast<char*>(lines_.Allocate(most, 1));
        Record record{line, {}, fields.kind, fields.number, address};
        const size_t length =
            nodelist::FormatListingLine(line, address, fields.texts, fields.end, record.textEnd);
        lines_.Trim(most - length);
        new (blocks_.back() + count_ % kPerBlock) Record(record);
        ++count_;
    }

    void Clear() {
        std::vector<Record*>().swap(blocks_);
        count_ = 0;
        records_.Clear();
        lines_.Clear();
    }

    size_t Count() const { return count_; }
    const Record& At(size_t i) const { return blocks_[i / kPerBlock][i % kPerBlock]; }

    static std::string_view Text(const Record& r, size_t i) {
        const size_t begin = nodelist::ListingTextBegin(r.address, r.textEnd, i);
        return std::string_view(r.line + begin, r.textEnd[i] - begin);
    }

    void WriteTo(nodelist::ListingFile& file) const {
        ForEachBlock([&file](const char* data, size_t size) { file.Write(data, size); });
    }
    template <typename F>
    void ForEachBlock(F&& f) const {
        lines_.ForEachBlock(f);
    }

  private:
    // Records come in blocks of their own, so that they never move and the
    // array never copies itself as it grows.
    static constexpr size_t kPerBlock = nodelist::BlockArena::kBlockSize / sizeof(Record);
    static_assert(std::is_trivially_destructible_v<Record>);

    nodelist::BlockArena records_;
    nodelist::BlockArena lines_;
    std::vector<Record*> blocks_;
    size_t count_ = 0;
};

NodelistCompiler::NodelistCompiler() : NodelistCompiler(kDefaultListingPath) {}

NodelistCompiler::NodelistCompiler(std::string listingPath)
    : listingPath_(std::move(listingPath)), store_(std::make_unique<Store>()) {}

NodelistCompiler::~NodelistCompiler() = default;

void NodelistCompiler::SetListingPath(std::string path) {
    listingPath_ = std::move(path);
}

void NodelistCompiler::BeginCompile() {
    open_ = 1;
    store_->Clear();
}

void NodelistCompiler::EndCompile() {
    store_->Clear();
    open_ = 0;
}

size_t NodelistCompiler::EntryCount() const {
    return store_->Count();
}

NodelistEntry NodelistCompiler::EntryAt(size_t index) const {
    if (index >= store_->Count())
        throw std::out_of_range("NodelistCompiler::EntryAt");
    const Store::Record& r = store_->At(index);
    NodelistEntry entry;
    entry.kind = r.kind;
    entry.number = r.number;
    entry.address = r.address;
    std::string* texts[nodelist::kTextFields] = {&entry.bbs, &entry.place, &entry.name,
                                                 &entry.phone, &entry.other};
    for (size_t i = 0; i < nodelist::kTextFields; ++i)
        texts[i]->assign(Store::Text(r, i));
    return entry;
}

void NodelistCompiler::AddLine(std::string_view line) {
    if (line.empty() || line.front() == ';')
        return;
    const nodelist::LineFields fields = nodelist::SplitFields(line);
    const int32_t number = fields.number;
    FtnAddress address{0, 0, 0, 0};
    switch (fields.kind) {
        // A zone's coordinator is node 0 of the net that bears the zone's
        // number, and a region's is node 0 of the region's net; the systems
        // listed after either, up to the next Host line, are nodes of that
        // net (2:2/20 after "Zone,2", 2:50/10 after "Region,50").
        case NodelistEntryKind::Zone:
            address = {Low16(number), Low16(number), 0, 0};
            counters_.currentZone = number;
            counters_.currentNet = number;
            break;
        case NodelistEntryKind::Region:
            address = {Low16(counters_.currentZone), Low16(number), 0, 0};
            counters_.currentNet = number;
            break;
        case NodelistEntryKind::Host:
            address = {Low16(counters_.currentZone), Low16(number), 0, 0};
            counters_.currentNet = number;
            break;
        case NodelistEntryKind::Node:
        case NodelistEntryKind::Hub:
        case NodelistEntryKind::Hold:
        case NodelistEntryKind::Pvt:
        // An unknown keyword ("Down" in many nodelists) is still a system of
        // the current net with its own number; listing it there is what an
        // operator looking it up expects.
        case NodelistEntryKind::Other:
            address = {Low16(counters_.currentZone), Low16(counters_.currentNet), Low16(number), 0};
            break;
        case NodelistEntryKind::Point:
            address = {Low16(counters_.currentZone), Low16(counters_.currentNet),
                       Low16(counters_.currentNode), Low16(number)};
            break;
        case NodelistEntryKind::Boss:
            nodelist::ScanBossAddress(fields.texts, counters_.currentZone, counters_.currentNet,
                                      counters_.currentNode);
            return;
    }
    store_->Add(fields, address);
}

int NodelistCompiler::CompileFile(std::string_view path) {
    if (open_ == 0)
        return -1;
    auto file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) {
        ShowError("Unable to open ", path);
        return 0;
    }
    counters_ = NodelistCounters{};
    try {
        platform::LineReader reader([this](std::string_view line) { AddLine(line); },
                                    platform::LineReader::CtrlZ::EndsInput);
        std::vector<char> buffer(kReadChunk);
        for (;;) {
            const int64_t got = file->Read(buffer.data(), buffer.size());
            if (got < 0) {
                // The lines before the fault are sound and stay; the cut line
                // is dropped, as it may be any prefix of what was there.
                ShowError("Unable to read ", path);
                return 0;
            }
            if (got == 0)
                break;
            if (!reader.Feed(std::string_view(buffer.data(), static_cast<size_t>(got))))
                break;
        }
        reader.Finish();
    } catch (const std::bad_alloc&) {
        // A file with a line longer than the memory there is; the entries
        // read before it stay, and the run goes on with the next file.
        ShowError("Not enough memory to read ", path);
        return 0;
    }
    return 1;
}

int NodelistCompiler::CompileBytes(std::string_view data) {
    if (open_ == 0)
        return -1;
    counters_ = NodelistCounters{};
    platform::LineReader reader([this](std::string_view line) { AddLine(line); },
                                platform::LineReader::CtrlZ::EndsInput);
    reader.Feed(data);  // false at a Ctrl-Z: the rest is not read, as from a file
    reader.Finish();
    return 1;
}

std::string NodelistCompiler::ListingBytes() const {
    std::string out;
    store_->ForEachBlock([&out](const char* data, size_t size) { out.append(data, size); });
    return out;
}

int NodelistCompiler::WriteListing() {
    if (open_ == 0)
        return -1;
    nodelist::ListingFile file;
    if (!file.Open(listingPath_)) {
        ShowError("Unable to open ", listingPath_);
        return 0;
    }
    store_->WriteTo(file);
    if (!file.Finish()) {
        ShowError("Unable to write ", listingPath_);
        return 0;
    }
    const size_t count = store_->Count();
    return count > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(count);
}

}  // namespace korvina
