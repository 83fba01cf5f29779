#include "plugins/msglist/area_threads.h"

#include "platform/strings.h"

namespace korvina::msglist {

AreaThreads::Change AreaThreads::Update(const AreaReader& reader) {
    const int count = reader.Count();
    if (threads_ && count == count_ && platform::EqualsNoCase(reader.Area(), area_))
        return Change::None;
    Change change = Change::Rebuilt;
    int from = 1;
    previous_.clear();
    rebuilt_ = false;
    if (threads_ && reader.Extends(area_, count_, last_)) {
        change = Change::Appended;
        from = count_ + 1;
    } else {
        previous_ = std::move(keys_);
        rebuilt_ = true;
        keys_.clear();
    }
    // Only the numbers are kept: the texts of the facts live in the threads'
    // look-ups as long as they are needed.
    std::vector<ThreadInput> facts;
    for (int p = from; p <= count; ++p)
        if (auto f = reader.ThreadFacts(p))
            facts.push_back(std::move(*f));
    // A new message can be what an old one answers (replies often arrive
    // first): then the old one moves under it, and the chains are built
    // again rather than grown.
    if (change == Change::Appended && !threads_->Extend(facts)) {
        change = Change::Reshaped;
        std::vector<ThreadInput> all;
        for (int p = 1; p <= count; ++p)
            if (auto f = reader.ThreadFacts(p))
                all.push_back(std::move(*f));
        facts = std::move(all);
        keys_.clear();
    }
    if (change != Change::Appended)
        threads_.emplace(facts);
    keys_.reserve(keys_.size() + facts.size());
    for (const ThreadInput& f : facts)
        keys_.push_back({f.position, f.number});
    area_ = reader.Area();
    count_ = count;
    last_ = count > 0 ? reader.Mark(count) : std::nullopt;
    return change;
}

void AreaThreads::Forget() {
    threads_.reset();
    keys_.clear();
    previous_.clear();
    rebuilt_ = false;
    count_ = -1;
    last_.reset();
}

}  // namespace korvina::msglist
