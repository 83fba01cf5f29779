#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/dospath.h"

namespace korvina::platform {

namespace {

// Moves n bytes through repeated calls of io(bytes done, bytes left), which
// returns what read, write, pread or pwrite return: retried on EINTR, stopped
// by an error or by 0 (the end of the file). The count moved, or -1 when an
// error came before any byte.
template <typename Io>
int64_t Repeat(size_t n, Io&& io) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = io(done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

}  // namespace

std::optional<File> File::Open(std::string_view path, Mode mode, int* error) {
    // A file that must exist is opened as spelt first; only a path that
    // names nothing so is resolved without regard to case. A mode that may
    // create the file resolves first, so that an existing file of another
    // spelling is the one written.
    const bool mustExist = mode == Mode::Read || mode == Mode::ReadWrite;
    bool unlooked = false;
    std::string host = mustExist ? HostPathToTry(path, unlooked) : HostPath(path);
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read:
            flags |= O_RDONLY | O_NONBLOCK;  // a FIFO must not block the open
            break;
        case Mode::ReadWrite:
            flags |= O_RDWR | O_NONBLOCK;
            break;
        case Mode::Create:
            flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK;
            break;
        case Mode::Overwrite:
            flags |= O_WRONLY | O_CREAT | O_NONBLOCK;
            break;
        case Mode::Update:
            flags |= O_RDWR | O_CREAT | O_NONBLOCK;
            break;
    }
    auto openHost = [&] {
        int opened;
        do {
            opened = ::open(host.c_str(), flags, 0666);
        } while (opened < 0 && errno == EINTR);
        return opened;
    };
    int fd = openHost();
    if (fd < 0 && unlooked && (errno == ENOENT || errno == ENOTDIR)) {
        const int why = errno;
        std::string resolved = HostPath(path);
        if (resolved != host) {
            host = std::move(resolved);
            fd = openHost();
        } else {
            errno = why;
        }
    }
    if (fd < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        const int why = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        if (error)
            *error = why;
        ::close(fd);
        errno = why;
        return std::nullopt;
    }
    // O_NONBLOCK stays set: it is there so that a FIFO or a device cannot
    // block the open, and neither gets past the check above, while on a
    // regular file reads and writes ignore it. Clearing it would cost every
    // open a system call for nothing.
    return File(fd, static_cast<int64_t>(st.st_size),
                int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec);
}

File::File(File&& other) noexcept
    : fd_(other.fd_), openedSize_(other.openedSize_), openedTime_(other.openedTime_) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        openedSize_ = other.openedSize_;
        openedTime_ = other.openedTime_;
        other.fd_ = -1;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t File::Size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool File::Stamp(int64_t& size, int64_t& modified) const {
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return false;
    size = static_cast<int64_t>(st.st_size);
    modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

int64_t File::Read(void* buffer, size_t n) {
    auto* out = static_cast<char*>(buffer);
    return Repeat(n, [&](size_t done, size_t left) { return ::read(fd_, out + done, left); });
}

int64_t File::ReadAt(int64_t offset, void* buffer, size_t n) const {
    if (offset < 0)
        return -1;
    auto* out = static_cast<char*>(buffer);
    return Repeat(n, [&](size_t done, size_t left) {
        return ::pread(fd_, out + done, left, static_cast<off_t>(offset + done));
    });
}

bool File::Seek(int64_t offset) {
    return offset >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == offset;
}

bool File::Write(const void* data, size_t n) {
    const auto* in = static_cast<const char*>(data);
    return Repeat(n, [&](size_t done, size_t left) { return ::write(fd_, in + done, left); }) ==
           static_cast<int64_t>(n);
}

bool File::WriteAt(int64_t offset, const void* data, size_t n) {
    if (offset < 0)
        return false;
    const auto* in = static_cast<const char*>(data);
    return Repeat(n, [&](size_t done, size_t left) {
               return ::pwrite(fd_, in + done, left, static_cast<off_t>(offset + done));
           }) == static_cast<int64_t>(n);
}

bool File::Truncate(int64_t size) {
    return size >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool File::Close() {
    if (fd_ < 0)
        return false;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

bool File::TryLock(int64_t start, int64_t length, bool exclusive) {
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    int r;
    do {
        r = ::fcntl(fd_, F_SETLK, &lock);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

void File::Unlock(int64_t start, int64_t length) {
    // A file closed or moved from holds no lock: nothing to ask the system.
    if (fd_ < 0)
        return;
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    ::fcntl(fd_, F_SETLK, &lock);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view path) {
    auto file = File::Open(path, File::Mode::Read);
    if (!file)
        return std::nullopt;
    // Opening's look at it is as recent as another would be; a file that
    // grows meanwhile is read as far as it was then.
    const int64_t size = file->OpenedSize();
    if (size < 0)
        return std::nullopt;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    const int64_t got = file->Read(data.data(), data.size());
    if (got < 0)
        return std::nullopt;
    data.resize(static_cast<size_t>(got));  // the file may have shrunk meanwhile
    return data;
}

namespace {

constexpr std::string_view kTempMark = ".korvina-tmp-";

ReplacementStepHook g_stepHook = nullptr;
thread_local int g_step = 0;

void Step() {
    if (g_stepHook != nullptr)
        g_stepHook(g_step++);
}

// The directory part and the name part of a host path.
std::pair<std::string, std::string> SplitHostPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a directory; the rename is done either
    // way, and only its durability across a power loss is at stake.
    ::fsync(fd);
    ::close(fd);
}

std::string ResolvedTarget(std::string_view path) {
    std::string target = HostPath(path);
    // Replace what a symbolic link points at, not the link.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    return target;
}

void RemoveLeftovers(const std::string& target) {
    const auto [dir, name] = SplitHostPath(target);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return;
    const std::string prefix = name + std::string(kTempMark);
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view entryName(entry->d_name);
        if (entryName.substr(0, prefix.size()) != prefix)
            continue;
        // "<pid>-XXXXXX" follows the mark; a name that does not parse so is
        // not ours and stays.
        const std::string rest(entryName.substr(prefix.size()));
        char* end = nullptr;
        const long pid = std::strtol(rest.c_str(), &end, 10);
        if (pid <= 0 || end == rest.c_str() || *end != '-' || std::strlen(end + 1) != 6)
            continue;
        if (pid == static_cast<long>(::getpid()))
            continue;  // maybe another thread of ours, still writing
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;  // its writer may still be at work
        const std::string leftover = dir + "/" + std::string(entryName);
        struct stat st;
        if (::lstat(leftover.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(leftover.c_str());
    }
    ::closedir(d);
}

}  // namespace

void SetReplacementStepHookForTesting(ReplacementStepHook hook) {
    g_stepHook = hook;
}

ReplacementFile::~ReplacementFile() {
    Abandon();
}

bool ReplacementFile::Fail() {
    if (error_ == 0)
        error_ = errno != 0 ? errno : EIO;
    return false;
}

void ReplacementFile::Abandon() {
    const int saved = errno;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
}

bool ReplacementFile::Begin(std::string_view path) {
    Abandon();
    error_ = 0;
    g_step = 0;
    target_ = ResolvedTarget(path);
    struct stat old;
    const bool existed = ::stat(target_.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) {
        errno = EISDIR;
        return Fail();
    }
    RemoveLeftovers(target_);
    Step();
    std::string temp = target_ + std::string(kTempMark) + std::to_string(::getpid()) + "-XXXXXX";
    // Close-on-exec from the start: no program started meanwhile by another
    // thread inherits it, and it costs no second system call.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail();
    fd_ = fd;
    temp_ = std::move(temp);
    mode_t mode;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);  // best effort: mkstemp's 0600 is safe, only less convenient
    return true;
}

bool ReplacementFile::Write(const void* data, size_t n) {
    if (fd_ < 0 || error_ != 0)
        return Fail();
    if (n == 0)
        return true;
    Step();
    const auto* in = static_cast<const char*>(data);
    if (Repeat(n, [&](size_t done, size_t left) { return ::write(fd_, in + done, left); }) !=
        static_cast<int64_t>(n))
        return Fail();
    return true;
}

bool ReplacementFile::Commit(Durable durable) {
    if (fd_ < 0 || error_ != 0) {
        Fail();
        Abandon();
        return false;
    }
    bool ok = true;
    if (durable == Durable::Yes) {
        Step();
        ok = ::fsync(fd_) == 0 || Fail();
    }
    const int fd = fd_;
    fd_ = -1;
    ok = (::close(fd) == 0 || Fail()) && ok;
    if (ok) {
        Step();
        ok = ::rename(temp_.c_str(), target_.c_str()) == 0 || Fail();
    }
    if (!ok) {
        Abandon();
        return false;
    }
    temp_.clear();
    if (durable == Durable::Yes) {
        Step();
        SyncDirectory(SplitHostPath(target_).first);
    }
    return true;
}

bool ReplaceFileAtomically(std::string_view path, std::string_view contents) {
    ReplacementFile file;
    if (file.Begin(path) && file.Write(contents.data(), contents.size()) && file.Commit())
        return true;
    errno = file.Error();
    return false;
}

void RemoveLeftoverTemporaryFiles(std::string_view path) {
    RemoveLeftovers(ResolvedTarget(path));
}

bool PathExists(std::string_view path) {
    struct stat st;
    return ::stat(HostPath(path).c_str(), &st) == 0;
}

bool RemoveFile(std::string_view path, int* error) {
    if (::unlink(HostPath(path).c_str()) == 0)
        return true;
    if (error)
        *error = errno;
    return false;
}

bool IsRegularFile(std::string_view path) {
    struct stat st;
    return ::stat(HostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StatFile(std::string_view path, int64_t& size, int64_t& modified, int* error) {
    struct stat st;
    bool looked = false;
    const std::string host = HostPath(path, st, looked);
    // A link's own stat says nothing of the file it leads to.
    if ((!looked || S_ISLNK(st.st_mode)) && ::stat(host.c_str(), &st) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = EINVAL;
        return false;
    }
    size = static_cast<int64_t>(st.st_size);
    modified = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace korvina::platform
