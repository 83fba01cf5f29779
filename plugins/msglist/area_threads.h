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
    // Index by index with Get(): the facts of every message not deleted, in
    // position order.
    const std::vector<ThreadInput>& Facts() const { return facts_; }
    // Index by index with the threads before the last Update.
    const std::vector<ThreadInput>& FactsBefore() const { return rebuilt_ ? previous_ : facts_; }
    bool Empty() const { return !threads_; }
    void Forget();

  private:
    std::string area_;
    int count_ = -1;
    std::optional<MessageMark> last_;
    std::vector<ThreadInput> facts_, previous_;
    bool rebuilt_ = false;
    std::optional<Threads> threads_;
};

}  // namespace korvina::msglist
