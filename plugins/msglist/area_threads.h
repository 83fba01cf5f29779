// The reply chains of one area, kept between uses: built by reading the
// reply facts of every message once, and grown by reading only the new
// messages when a tosser appended to the base.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugins/msglist/message_source.h"
#include "plugins/msglist/threads.h"

namespace korvina::msglist {

// A message of the threads: where the base has it, and its own number,
// which outlives a renumbered position.
struct ThreadKey {
    int position = 0;
    int number = 0;
};

class AreaThreads {
  public:
    enum class Change {
        None,      // the same area and count as before
        Appended,  // new messages only, each after every message before it
        Reshaped,  // new messages only, but an old one now answers a new one
        Rebuilt,   // another area, or a base rewritten or shortened: read anew
    };

    // Brings the threads up to the reader's area and count.
    Change Update(const AreaReader& reader);
    // Valid after the first Update.
    const Threads& Get() const { return *threads_; }
    // Messages in the threads; 0 before the first Update.
    size_t Size() const { return keys_.size(); }
    // Index by index with Get(): every message not deleted, in position
    // order.
    const std::vector<ThreadKey>& Keys() const { return keys_; }
    // Index by index with the threads before the last Update.
    const std::vector<ThreadKey>& KeysBefore() const { return rebuilt_ ? previous_ : keys_; }
    void Forget();

  private:
    std::string area_;
    int count_ = -1;
    std::optional<MessageMark> last_;
    std::vector<ThreadKey> keys_, previous_;
    bool rebuilt_ = false;
    std::optional<Threads> threads_;
};

}  // namespace korvina::msglist
