/*
 * Builds the reply forest of an area and answers where to go from a given message. Link gives each
 * new message a parent, or makes it a root, and records links that found nothing; MakeOrder then
 * flattens the forest into reading order. Extend repeats both steps for appended messages, but
 * refuses when a recorded link would now be met. Messages are held by index into parallel vectors,
 * while the look-ups for the reading keys take and return positions, with 0 for none. Input must
 * come in ascending position order, because IndexOf searches by halves.
 */
#include "plugins/msglist/threads.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/strings.h"

namespace korvina::msglist {

namespace {

// Takes one "Re:", "Re^2:" or "Re[2]:" off the front; false when there is none.
bool TakeReplyPrefix(std::string_view& s) {
    s = platform::TrimBlanks(s);
    // Three characters are the shortest prefix, "Re:", and make s[2] below safe to read. On false,
    // s has lost only its surrounding blanks.
    if (s.size() < 3 || platform::AsciiLower(s[0]) != 'r' || platform::AsciiLower(s[1]) != 'e')
        return false;
    size_t i = 2;
    if (s[i] == '^') {
        ++i;
        // The digits may be missing: "Re^:" is accepted as well, and so is "Re[]:" below.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
    } else if (s[i] == '[') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i >= s.size() || s[i] != ']')
            return false;
        ++i;
    }
    if (i >= s.size() || s[i] != ':')
        return false;
    s.remove_prefix(i + 1);
    return true;
}

}  // namespace

bool IsReplySubject(std::string_view subject) {
    return TakeReplyPrefix(subject);
}

std::string BaseSubject(std::string_view subject) {
    // Stacked prefixes go one at a time: "Re: RE[2]: Tea" becomes "RE[2]: Tea", then "Tea", and is
    // returned as "tea".
    while (TakeReplyPrefix(subject)) {
    }
    subject = platform::TrimBlanks(subject);
    std::string out(subject);
    for (char& c : out)
        c = platform::AsciiLower(c);
    return out;
}

Threads::Threads(const std::vector<ThreadInput>& messages) {
    Link(messages);
    MakeOrder();
}

bool Threads::Extend(const std::vector<ThreadInput>& added) {
    // An old message whose link named nobody until now would move under a
    // new one: these chains are then not the old ones grown.
    for (const ThreadInput& m : added) {
        // All messages are checked before Link changes anything, so a refusal leaves the object as
        // it was.
        if (waitingPosition_.count(m.position) != 0 ||
            (!m.msgid.empty() && waitingMsgid_.count(m.msgid) != 0))
            return false;
    }
    Link(added);
    MakeOrder();
    return true;
}

void Threads::Link(const std::vector<ThreadInput>& added) {
    const size_t from = positions_.size();
    const size_t n = from + added.size();
    positions_.resize(n);
    parent_.resize(n, -1);
    children_.resize(n);
    for (size_t i = from; i < n; ++i) {
        const ThreadInput& m = added[i - from];
        positions_[i] = m.position;
        // emplace keeps the first entry, so of two messages with the same MSGID the earlier one is
        // found.
        byPosition_.emplace(m.position, static_cast<int>(i));
        if (!m.msgid.empty())
            byMsgid_.emplace(m.msgid, static_cast<int>(i));
    }

    // Whether making `parent` the parent of `child` closes a loop.
    auto loops = [this](int child, int parent) {
        // Walks up from the proposed parent. If message 1 already answers 2, then 2 answering 1
        // walks from 1 to 2, meets the child and is dropped. The step count ends the walk in any
        // case.
        for (int p = parent, steps = 0; p >= 0; p = parent_[p]) {
            if (p == child || ++steps > static_cast<int>(parent_.size()))
                return true;
        }
        return false;
    };
    for (size_t i = from; i < n; ++i) {
        const ThreadInput& m = added[i - from];
        const int self = static_cast<int>(i);
        int parent = -1;
        bool linked = false;  // the reply link names a message that is there
        if (m.replyTo > 0) {
            if (auto it = byPosition_.find(m.replyTo); it != byPosition_.end()) {
                linked = true;
                if (it->second != self)
                    parent = it->second;
            }
        }
        if (parent >= 0 && loops(self, parent))
            parent = -1;
        // Recorded even if a later rule finds a parent, because the reply link comes first and
        // would win once its message arrives.
        if (m.replyTo > 0 && !linked)
            waitingPosition_.insert(m.replyTo);
        if (parent < 0 && !m.reply.empty()) {
            auto it = byMsgid_.find(m.reply);
            if (it == byMsgid_.end())
                waitingMsgid_.insert(m.reply);
            if (it != byMsgid_.end() && it->second != self)
                parent = it->second;
            if (parent >= 0 && loops(self, parent))
                parent = -1;
        }
        const std::string base = BaseSubject(m.subject);
        if (parent < 0 && IsReplySubject(m.subject)) {
            if (auto it = firstOfSubject_.find(base); it != firstOfSubject_.end())
                parent = it->second;
            if (parent >= 0 && loops(self, parent))
                parent = -1;
        }
        // Entered after the look-up, so a message finds only earlier ones. Replies are entered
        // too: if "Re: Tea" comes first, a later "Re: Tea" goes under it.
        firstOfSubject_.emplace(base, self);
        parent_[i] = parent;
    }
    // Links may point forward (a reply stored before what it answers), so
    // children are gathered once every parent is known.
    for (size_t i = from; i < n; ++i) {
        // Indexes ascend here and across calls, which keeps children and roots in position order.
        if (parent_[i] >= 0)
            children_[parent_[i]].push_back(static_cast<int>(i));
        else
            roots_.push_back(static_cast<int>(i));
    }
}

void Threads::MakeOrder() {
    const size_t n = positions_.size();
    order_.clear();
    order_.reserve(n);
    std::vector<int> stack;
    for (int root : roots_) {
        stack.push_back(root);
        while (!stack.empty()) {
            const int top = stack.back();
            stack.pop_back();
            order_.push_back(top);
            const auto& kids = children_[top];
            // Pushed in reverse so that the first answer is popped first. With 2 and 4 answering
            // 1, and 3 answering 2, the order is 1, 2, 3, 4.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back(*it);
        }
    }
    orderIndex_.assign(n, 0);
    for (size_t k = 0; k < order_.size(); ++k)
        orderIndex_[order_[k]] = static_cast<int>(k);
}

int Threads::IndexOf(int position) const {
    // Positions are ascending: the input is in position order.
    auto it = std::lower_bound(positions_.begin(), positions_.end(), position);
    if (it == positions_.end() || *it != position)
        return -1;
    return static_cast<int>(it - positions_.begin());
}

int Threads::Root(size_t i) const {
    int r = static_cast<int>(i);
    // Ends because Link lets no loop into parent_.
    while (parent_[r] >= 0)
        r = parent_[r];
    return r;
}

int Threads::Depth(size_t i) const {
    int d = 0;
    for (int p = parent_[i]; p >= 0; p = parent_[p])
        ++d;
    return d;
}

int Threads::ParentOf(int position) const {
    const int i = IndexOf(position);
    if (i < 0 || parent_[i] < 0)
        return 0;
    return positions_[parent_[i]];
}

int Threads::NextReply(int position) const {
    const int i = IndexOf(position);
    if (i < 0)
        return 0;
    // An answer is placed after its parent within the same thread, so the next entry belongs to
    // this thread unless it is a root.
    const size_t k = static_cast<size_t>(orderIndex_[i]) + 1;
    if (k >= order_.size() || parent_[order_[k]] < 0)
        return 0;  // the next in thread order starts another thread
    return positions_[order_[k]];
}

int Threads::NextThread(int position) const {
    const int i = IndexOf(position);
    if (i < 0)
        return 0;
    // Starts from the root, so the result is the same from anywhere in the thread.
    const int root = Root(i);
    auto it = std::find(roots_.begin(), roots_.end(), root);
    if (it == roots_.end() || ++it == roots_.end())
        return 0;
    return positions_[*it];
}

}  // namespace korvina::msglist
