// The lock that keeps a tosser and this reader from changing a JAM base at
// the same time: a POSIX write lock on byte 0 of the header file, the one
// tossers take for the whole of an update. Whoever changes any file of a
// base (a header, the index, a last-read record) holds it for the whole
// change, so that the others never see half of one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "plugins/areabase/jam_format.h"

namespace korvina::jam {

class JamBaseLock {
  public:
    enum class Status {
        Ok,
        Missing,   // the header file is not there
        ReadOnly,  // it cannot be opened for writing
        Busy,      // another program held the lock for the whole wait
        Failed,    // anything else
    };
    enum class Need {
        // The header file itself is written: a write lock through a
        // descriptor open for writing.
        WriteHeader,
        // Only other files of the base are written: a read lock is taken
        // when the header file is read-only, which keeps a tosser's write
        // lock out just the same.
        WriteOtherFiles,
    };

    // How long Acquire waits for a tosser by default: long enough for one to
    // finish a packet's worth of messages, short enough not to freeze.
    static constexpr std::chrono::milliseconds kDefaultPatience{1500};

    // Opens basePath + ".jhr" and takes the lock, trying again every few
    // milliseconds for up to `patience`.
    static Status Acquire(std::string_view basePath, Need need, std::optional<JamBaseLock>& out,
                          std::chrono::milliseconds patience = kDefaultPatience);

    JamBaseLock(JamBaseLock&&) = default;
    JamBaseLock& operator=(JamBaseLock&&) = default;
    ~JamBaseLock();

    // The header file, open for as long as the lock is held. Read and write
    // the header file only through it: closing any other descriptor of the
    // file in this process would drop the lock.
    platform::File& HeaderFile() { return *header_; }

  private:
    explicit JamBaseLock(platform::File header) : header_(std::move(header)) {}
    std::optional<platform::File> header_;
};

}  // namespace korvina::jam
