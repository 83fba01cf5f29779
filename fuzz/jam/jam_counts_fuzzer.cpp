// Feeds arbitrary bytes to the count cache as its file, as it may be found
// in the user's cache directory: cut, damaged, or written by another
// version. Reading it must stay inside its bytes; a record is answered only
// whole; and the file as written again must answer as the file read did:
// the record changed with what it was changed to, the records never asked
// for (written back as they were read) as before.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "plugins/areabase/jam_count_cache.h"
#include "tests/support/scratch_dir.h"

namespace {

using korvina::jam::CountCache;
using korvina::jam::LastReadRecord;
using Answer = std::optional<std::optional<LastReadRecord>>;

// The bases the seeds were counted for, on a drive of their own: an empty
// directory that nothing changes, so that each record that says its
// last-read file was missing answers, and the path layer's look there is
// one stat of a listing it trusts. The cache's files lie beside it, where
// every save replaces one. The process's directory is left alone.
constexpr char kDrive = 'q';
const char* const kKeys[] = {"q:\\k0", "q:\\k1", "q:\\k2"};
constexpr uint32_t kUser = 7;

const std::string& Directory() {
    static const std::string dir = [] {
        std::string d = korvina::fixtures::ProcessScratchDirectory("jam-counts-fuzz-");
        const std::string bases = d + "/bases";
        const std::string variable = std::string("KORVINA_DRIVE_") + char(kDrive - 'a' + 'A');
        if (::mkdir(bases.c_str(), 0700) != 0 || ::setenv(variable.c_str(), bases.c_str(), 1) != 0)
            ::abort();
        return d;
    }();
    return dir;
}

// The file read and never written, open for the whole run: it is made to
// hold the input in place.
int OriginalFile(const std::string& path) {
    static const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        ::abort();
    return fd;
}

void PutOriginal(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = OriginalFile(path);
    static size_t held = 0;
    if ((size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) ||
        (held > size && ::ftruncate(fd, static_cast<off_t>(size)) != 0))
        ::abort();
    held = size;
}

// The file the cache writes back, which a save replaces: made anew by name.
void PutWritten(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool ok = fd >= 0 && (size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        ::abort();
}

Answer Ask(CountCache& cache, const char* key) {
    std::optional<CountCache::FileStamp> stamp;
    return cache.RememberedLastRead(key, kUser, stamp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string original = Directory() + "/original";
    static const std::string written = Directory() + "/written";
    PutOriginal(original, data, size);
    PutWritten(written, data, size);

    Answer before[3];
    {
        CountCache read(original);
        for (int k = 0; k < 3; ++k)
            before[k] = Ask(read, kKeys[k]);
    }
    const LastReadRecord changed{kUser, kUser, static_cast<uint32_t>(size),
                                 static_cast<uint32_t>(size) + 1};
    bool existed = false;
    {
        CountCache cache(written);
        cache.RememberLastRead(kKeys[0], kUser, changed, std::nullopt, true);
        existed = Ask(cache, kKeys[0]) == Answer(changed);
        if (!cache.Save())
            ::abort();
    }
    CountCache again(written);
    if (Ask(again, kKeys[0]) != (existed ? Answer(changed) : Answer()))
        ::abort();
    for (int k = 1; k < 3; ++k)
        if (Ask(again, kKeys[k]) != before[k])
            ::abort();
    return 0;
}
