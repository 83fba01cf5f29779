// Files: a move-only descriptor wrapper and whole-file helpers.
//
// Every path goes through HostPath. Only regular files open: a directory, a
// FIFO or a device named as a file fails to open, as it would on the system
// the formats come from. POSIX has no sharing modes; no lock is taken unless
// asked for with TryLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvina::platform {

class File {
  public:
    enum class Mode {
        Read,       // existing file, read only
        ReadWrite,  // existing file, read and write, not truncated
        Create,     // create or truncate, write only
        Overwrite,  // create when missing, write only, not truncated (see Truncate)
        Update,     // read and write, created when missing, never truncated
    };

    // On failure `error`, when given, receives the errno value (ENOENT,
    // EACCES, EROFS, ...; EISDIR or EINVAL for something not a regular file).
    static std::optional<File> Open(std::string_view path, Mode mode, int* error = nullptr);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Size in bytes, or -1 when it cannot be told.
    int64_t Size() const;
    // The size and the time of the last change (nanoseconds since 1970) in
    // one look; false when they cannot be told.
    bool Stamp(int64_t& size, int64_t& modified) const;
    // The same as the look Open took at the file, without another: what a
    // reader that checks a file's stamp right after opening it needs.
    void OpenedStamp(int64_t& size, int64_t& modified) const {
        size = openedSize_;
        modified = openedTime_;
    }
    // The size in that look: for a file opened under a lock that keeps its
    // writers out, or read at once, as good as Size() and one look less.
    int64_t OpenedSize() const { return openedSize_; }
    // Reads up to n bytes, retrying short reads; the count read, -1 on error.
    int64_t Read(void* buffer, size_t n);
    // Reads up to n bytes at offset without moving the file position.
    int64_t ReadAt(int64_t offset, void* buffer, size_t n) const;
    bool Seek(int64_t offset);
    // Writes all n bytes; false on any error.
    bool Write(const void* data, size_t n);
    bool WriteAt(int64_t offset, const void* data, size_t n);
    // Cuts or extends the file to `size` bytes.
    bool Truncate(int64_t size);
    // Closes the file now; false when the system reports that what was
    // written may not have reached it. The file is closed either way.
    bool Close();

    // A POSIX record lock on [start, start + length) of the file, taken
    // without waiting: false when another process holds a conflicting one.
    // An exclusive lock needs a file open for writing. The system drops every
    // lock this process holds on the file when any descriptor of it closes,
    // so keep one File open per file while a lock is held.
    bool TryLock(int64_t start, int64_t length, bool exclusive);
    void Unlock(int64_t start, int64_t length);

  private:
    File(int fd, int64_t size, int64_t modified)
        : fd_(fd), openedSize_(size), openedTime_(modified) {}
    int fd_ = -1;
    int64_t openedSize_ = -1, openedTime_ = 0;
};

// The whole content of a regular file, or nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view path);

// A new content for a file, written to a temporary file beside it and put in
// its place by Commit: whatever fails or kills the writer on the way, the
// file holds either its whole old content or the whole new one. The
// temporary file is named "<name>.korvina-tmp-<pid>-XXXXXX", so that those
// left behind by a killed writer are recognised and removed by the next
// writer of the same file. On failure the system's error stays in Error().
class ReplacementFile {
  public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // Removes the temporary file when Commit did not run or failed.
    ~ReplacementFile();

    // Starts a new content for `path` (a symbolic link's target is
    // replaced, keeping the link). False when `path` exists but is no
    // regular file, or no temporary file can be made beside it.
    bool Begin(std::string_view path);
    // Appends n bytes; false on any error, and every later step fails too.
    bool Write(const void* data, size_t n);
    // Syncs the new content, renames it over the file (with the old file's
    // permissions), and syncs the directory. False when any step since
    // Begin failed; the old file is then untouched. Durable::No leaves out
    // both syncs, for a file whose loss in a crash of the system only costs
    // time (a cache that checks what it reads): a writer killed on the way
    // still leaves the whole old or new file.
    enum class Durable { Yes, No };
    bool Commit(Durable durable = Durable::Yes);
    // The errno of the first step that failed, 0 when none did.
    int Error() const { return error_; }

  private:
    bool Fail();
    void Abandon();

    int fd_ = -1;
    int error_ = 0;
    std::string target_;
    std::string temp_;
};

// Writes `contents` through a ReplacementFile. False, with errno set to the
// reason, when the file could not be replaced; the old content is then kept.
bool ReplaceFileAtomically(std::string_view path, std::string_view contents);

// Removes the temporary files that killed writers of `path` left beside it
// (see ReplacementFile); those of running processes stay.
void RemoveLeftoverTemporaryFiles(std::string_view path);

// Test seam: when set, called before every step of a ReplacementFile (the
// temporary file's creation, each write, the sync, the rename and the
// directory's sync) with the step's number, counted from 0 for each
// ReplacementFile. A test kills or fails the writer there.
using ReplacementStepHook = void (*)(int step);
void SetReplacementStepHookForTesting(ReplacementStepHook hook);

// Whether anything is at `path` (a link is followed).
bool PathExists(std::string_view path);

// Removes a file; on failure `error`, when given, receives the errno value.
bool RemoveFile(std::string_view path, int* error = nullptr);

// Whether `path` names a regular file (a link to one included).
bool IsRegularFile(std::string_view path);

// The size and the time of the last change (nanoseconds since 1970) of the
// regular file at `path` (a link to one included), in one look where the
// path layer's own look already saw it. False when there is none; `error`,
// when given, then receives the errno value (ENOENT when nothing is there,
// EINVAL for something that is no regular file).
bool StatFile(std::string_view path, int64_t& size, int64_t& modified, int* error = nullptr);

}  // namespace korvina::platform
