// Reply chains of an area: which message answers which.
//
// A message's parent is, first that applies: the message its reply link
// names (JAM ReplyTo); the message whose MSGID its REPLY kludge gives; for a
// subject that starts with "Re:" (also "RE:", "Re^2:", "Re[2]:"), the first
// earlier message with the same subject without it. A link that would make
// a loop, or names the message itself or one that is not there, is dropped
// and the next rule is tried.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvina::msglist {

struct ThreadInput {
    int position = 0;  // 1-based, as the base counts
    int replyTo = 0;   // position of the message answered, 0 none
    std::string msgid, reply, subject;
    int number = 0;  // the base's own number, which outlives a renumbered position
};

// The subject without "Re:" prefixes and surrounding blanks, lower-cased
// (ASCII), for comparing.
std::string BaseSubject(std::string_view subject);
// Whether the subject is marked as an answer.
bool IsReplySubject(std::string_view subject);

class Threads {
  public:
    // `messages` in position order.
    explicit Threads(const std::vector<ThreadInput>& messages);
    // `added` follows the messages given so far, as a tosser appends: the
    // chains grow by the new messages alone, and are then what all of them
    // together would make. False, and nothing changed, when an old message
    // would move: its reply link or REPLY names a new message (replies
    // often arrive before what they answer).
    bool Extend(const std::vector<ThreadInput>& added);

    size_t size() const { return positions_.size(); }
    int Position(size_t i) const { return positions_[i]; }
    // Index of the parent, or -1 for the first message of a thread.
    int Parent(size_t i) const { return parent_[i]; }
    const std::vector<int>& Children(size_t i) const { return children_[i]; }
    const std::vector<int>& Roots() const { return roots_; }
    // Index of a position, -1 when it is not there.
    int IndexOf(int position) const;
    int Root(size_t i) const;
    int Depth(size_t i) const;

    // Every message in thread order: threads by their first message, each
    // answer after the one it answers, answers in position order.
    const std::vector<int>& Order() const { return order_; }

    // For the keys while reading (positions; 0 when there is none):
    int ParentOf(int position) const;
    // The next message of this thread in thread order.
    int NextReply(int position) const;
    // The first message of the next thread.
    int NextThread(int position) const;

  private:
    // Finds the parents of the added messages (the ones before keep theirs).
    void Link(const std::vector<ThreadInput>& added);
    void MakeOrder();

    std::vector<int> positions_, parent_, roots_, order_, orderIndex_;
    std::vector<std::vector<int>> children_;
    std::unordered_map<int, int> byPosition_;
    std::unordered_map<std::string, int> byMsgid_, firstOfSubject_;
    // What the messages' links name that is not there (yet).
    std::unordered_set<int> waitingPosition_;
    std::unordered_set<std::string> waitingMsgid_;
};

}  // namespace korvina::msglist
