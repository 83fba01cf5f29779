// Feeds arbitrary bytes to the count cache as its file, as it may be found
// in the user's cache directory: cut, damaged, or written by another
// version. Reading it must stay inside its bytes; a record is answered only
// whole; and the file as written again must answer as the file read did:
// the record changed with what it was changed to, the records never asked
// for (written back as they were read) as before.

#include <stdlib.h>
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

// The bases the seeds were counted for, relative to the directory the
// target runs in, where none of their files is: each record that says its
// last-read file was missing answers.
const char* const kKeys[] = {"k0", "k1", "k2"};
constexpr uint32_t kUser = 7;

const std::string& Directory() {
    static const std::string dir = [] {
        std::string d = korvina::fixtures::ProcessScratchDirectory("jam-counts-fuzz-");
        if (::chdir(d.c_str()) != 0)
            ::abort();
        return d;
    }();
    return dir;
}

void Put(const std::string& path, const uint8_t* data, size_t size) {
    auto file = korvina::platform::File::Open(path, korvina::platform::File::Mode::Create);
    if (!file || (size > 0 && !file->Write(data, size)))
        ::abort();
}

Answer Ask(CountCache& cache, const char* key) {
    std::optional<CountCache::FileStamp> stamp;
    return cache.RememberedLastRead(key, kUser, stamp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string original = Directory() + "/original";
    const std::string written = Directory() + "/written";
    Put(original, data, size);
    Put(written, data, size);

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
