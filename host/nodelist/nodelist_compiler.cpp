#include "host/nodelist/nodelist_compiler.h"

#include <cstring>
#include <utility>

#include "host/nodelist/line_reader.h"
#include "host/nodelist/listing_writer.h"
#include "host/nodelist/nodelist_fields.h"
#include "platform/files.h"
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

void UnderscoresToSpaces(char* text, size_t size) {
    char* end = text + size;
    while (text != end) {
        text = static_cast<char*>(std::memchr(text, '_', static_cast<size_t>(end - text)));
        if (text == nullptr)
            break;
        *text++ = ' ';
    }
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
        texts[i]->assign(fields.text[i]);
        if (i < nodelist::kSpacedFields)
            UnderscoresToSpaces(texts[i]->data(), texts[i]->size());
    }
    return entry;
}

// All entries of a run. Their texts lie back to back in large blocks, so that
// a listed system costs its bytes and one small record, not five strings and
// their allocations; a nodelist has hundreds of thousands of lines.
class NodelistCompiler::Store {
  public:
    struct Record {
        const char* text;  // the five texts back to back
        size_t length[nodelist::kTextFields];
        NodelistEntryKind kind;
        int32_t number;
        FtnAddress address;
    };

    void Add(const nodelist::LineFields& fields, FtnAddress address) {
        size_t total = 0;
        for (std::string_view t : fields.text)
            total += t.size();
        Record record{Allocate(total), {}, fields.kind, fields.number, address};
        char* out = const_cast<char*>(record.text);
        for (size_t i = 0; i < nodelist::kTextFields; ++i) {
            const std::string_view t = fields.text[i];
            record.length[i] = t.size();
            if (t.empty())
                continue;
            std::memcpy(out, t.data(), t.size());
            if (i < nodelist::kSpacedFields)
                UnderscoresToSpaces(out, t.size());
            out += t.size();
        }
        records_.push_back(record);
    }

    void Clear() {
        std::vector<Record>().swap(records_);
        std::vector<std::unique_ptr<char[]>>().swap(blocks_);
        free_ = nullptr;
        left_ = 0;
    }

    const std::vector<Record>& Records() const { return records_; }

    static void Texts(const Record& r, std::string_view (&texts)[nodelist::kTextFields]) {
        const char* at = r.text;
        for (size_t i = 0; i < nodelist::kTextFields; ++i) {
            texts[i] = std::string_view(at, r.length[i]);
            if (at != nullptr)
                at += r.length[i];
        }
    }

  private:
    static constexpr size_t kBlock = 1 << 20;

    char* Allocate(size_t size) {
        if (size == 0)
            return nullptr;
        if (size > left_) {
            // A line longer than a block gets a block of its own.
            const size_t block = size > kBlock ? size : kBlock;
            blocks_.emplace_back(new char[block]);
            free_ = blocks_.back().get();
            left_ = block;
        }
        char* at = free_;
        free_ += size;
        left_ -= size;
        return at;
    }

    std::vector<Record> records_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    size_t left_ = 0;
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
    return store_->Records().size();
}

NodelistEntry NodelistCompiler::EntryAt(size_t index) const {
    const Store::Record& r = store_->Records().at(index);
    std::string_view texts[nodelist::kTextFields];
    Store::Texts(r, texts);
    NodelistEntry entry;
    entry.kind = r.kind;
    entry.number = r.number;
    entry.address = r.address;
    entry.bbs.assign(texts[0]);
    entry.place.assign(texts[1]);
    entry.name.assign(texts[2]);
    entry.phone.assign(texts[3]);
    entry.other.assign(texts[4]);
    return entry;
}

void NodelistCompiler::AddLine(std::string_view line) {
    if (line.empty() || line.front() == ';')
        return;
    const nodelist::LineFields fields = nodelist::SplitFields(line);
    const int32_t number = fields.number;
    FtnAddress address{0, 0, 0, 0};
    switch (fields.kind) {
        case NodelistEntryKind::Zone:
            address = {Low16(number), 0, 0, 0};
            counters_.currentZone = number;
            break;
        case NodelistEntryKind::Region:
            address = {Low16(counters_.currentZone), Low16(counters_.currentNet), 0, 0};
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
            nodelist::ScanBossAddress(fields.text[0], counters_.currentZone, counters_.currentNet,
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
    nodelist::LineReader reader([this](std::string_view line) { AddLine(line); });
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        const int64_t got = file->Read(buffer.data(), buffer.size());
        if (got < 0) {
            // The lines before the fault are sound and stay; the cut line is
            // dropped, as it may be any prefix of what was there.
            ShowError("Unable to read ", path);
            return 0;
        }
        if (got == 0)
            break;
        if (!reader.Feed(std::string_view(buffer.data(), static_cast<size_t>(got))))
            break;
    }
    reader.Finish();
    return 1;
}

int NodelistCompiler::WriteListing() {
    if (open_ == 0)
        return -1;
    auto file = platform::File::Open(listingPath_, platform::File::Mode::Create);
    if (!file) {
        ShowError("Unable to open ", listingPath_);
        return 0;
    }
    nodelist::ListingWriter writer(*file);
    std::string_view texts[nodelist::kTextFields];
    for (const Store::Record& r : store_->Records()) {
        Store::Texts(r, texts);
        writer.WriteLine(r.address, texts);
    }
    if (!writer.Flush()) {
        ShowError("Unable to write ", listingPath_);
        return 0;
    }
    const size_t count = store_->Records().size();
    return count > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(count);
}

}  // namespace korvina
