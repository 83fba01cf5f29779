#include "plugins/ftninfo/node_listing.h"

#include <sys/stat.h>

#include <memory>

#include "platform/dospath.h"
#include "platform/files.h"
#include "platform/line_reader.h"
#include "plugins/ftninfo/ftn_address.h"

namespace korvina::ftn {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty())
        return true;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && Lower(haystack[i + j]) == Lower(needle[j]))
            ++j;
        if (j == needle.size())
            return true;
    }
    return false;
}

}  // namespace

std::optional<NodeEntry> ParseListingLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    NodeEntry e;
    const auto address = ParseAddress(line.substr(0, blank));
    if (!address)
        return std::nullopt;
    e.address = *address;
    // The texts are written byte for byte and may hold brackets of their
    // own, so each ends where the next field's marker begins.
    struct Field {
        std::string_view open;
        std::string* out;
    };
    const Field fields[] = {{"bbs(", &e.system},
                            {") place(", &e.place},
                            {") name(", &e.sysop},
                            {") phone(", &e.phone},
                            {") other(", &e.flags}};
    size_t pos = line.find(fields[0].open, blank);
    if (pos == std::string_view::npos)
        return std::nullopt;
    pos += fields[0].open.size();
    for (size_t i = 0; i < std::size(fields); ++i) {
        size_t end;
        if (i + 1 < std::size(fields)) {
            end = line.find(fields[i + 1].open, pos);
        } else {
            end = line.empty() || line.back() != ')' ? std::string_view::npos : line.size() - 1;
        }
        if (end == std::string_view::npos || end < pos)
            return std::nullopt;
        fields[i].out->assign(line.substr(pos, end - pos));
        if (i + 1 < std::size(fields))
            pos = end + fields[i + 1].open.size();
    }
    return e;
}

bool NodeListing::Load(std::string_view path) {
    entries_.clear();
    const auto bytes = platform::ReadWholeFile(path);
    if (!bytes)
        return false;
    std::string_view rest(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    platform::TextLine line;
    while (platform::TakeLine(rest, line)) {
        if (auto entry = ParseListingLine(line.text))
            entries_.push_back(std::move(*entry));
    }
    return true;
}

const NodeEntry* NodeListing::Find(const FtnAddress& a) const {
    for (const NodeEntry& e : entries_) {
        if ((a.zone == 0 || e.address.zone == a.zone) && e.address.net == a.net &&
            e.address.node == a.node && e.address.point == a.point)
            return &e;
    }
    return nullptr;
}

std::vector<const NodeEntry*> NodeListing::FindSysop(std::string_view part, size_t limit) const {
    std::vector<const NodeEntry*> found;
    for (const NodeEntry& e : entries_) {
        if (found.size() >= limit)
            break;
        if (ContainsNoCase(e.sysop, part))
            found.push_back(&e);
    }
    return found;
}

const NodeListing* SharedListing(std::string_view path) {
    struct Cached {
        std::string path;
        off_t size = -1;
        struct timespec time {};
        std::unique_ptr<NodeListing> listing;
    };
    static Cached cached;
    struct stat st {};
    if (::stat(platform::HostPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cached = Cached{};
        return nullptr;
    }
    if (!cached.listing || cached.path != path || cached.size != st.st_size ||
        cached.time.tv_sec != st.st_mtim.tv_sec || cached.time.tv_nsec != st.st_mtim.tv_nsec) {
        auto listing = std::make_unique<NodeListing>();
        if (!listing->Load(path)) {
            cached = Cached{};
            return nullptr;
        }
        cached = Cached{std::string(path), st.st_size, st.st_mtim, std::move(listing)};
    }
    return cached.listing.get();
}

std::string SystemAndPlace(const NodeEntry& e) {
    if (e.place.empty())
        return e.system;
    return e.system.empty() ? e.place : e.system + ", " + e.place;
}

}  // namespace korvina::ftn
