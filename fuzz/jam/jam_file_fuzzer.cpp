// Feeds arbitrary JAM bases to the reader through files, where the path of
// the files matters: the count cache's walk through a window, the last-read
// record written back under the lock, and a deletion in place. The same
// input as jam_fuzzer (jam_input.h).

#include <stdlib.h>

#include <cstdint>
#include <string>

#include "fuzz/jam/jam_input.h"
#include "platform/files.h"
#include "plugins/areabase/jam_base.h"
#include "plugins/areabase/jam_count_cache.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string& BasePath() {
    static const std::string path =
        korvina::fixtures::ProcessScratchDirectory("jam-fuzz-") + "/base";
    return path;
}

void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    auto file = korvina::platform::File::Open(path, korvina::platform::File::Mode::Create);
    if (!file || (!bytes.empty() && !file->Write(bytes.data(), bytes.size())))
        ::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvina::jam::BaseBytes files;
    if (!korvina::fuzz::SplitJamInput(data, size, files))
        return 0;
    const std::string& base = BasePath();
    Put(base + ".jdt", files.text);
    Put(base + ".jlr", files.lastRead);
    Put(base + ".jhr", files.header);
    Put(base + ".jdx", files.index);

    const EchoInfo echo = korvina::fuzz::FuzzEcho(base.c_str());
    korvina::jam::CountCache counts{std::string()};
    korvina::jam::CJamBase jam;
    if (!jam.Open(&echo, "Sysop", &counts))
        ::abort();  // the header file is there
    // The same base from memory counts the same.
    korvina::jam::CJamBase fromBytes;
    if (!fromBytes.OpenBytes(&echo, std::move(files), "Sysop") ||
        fromBytes.MessageCount() != jam.MessageCount() ||
        fromBytes.UnreadCount() != jam.UnreadCount())
        ::abort();
    korvina::fuzz::ExerciseJamBase(jam);
    const uint32_t count = jam.MessageCount();
    if (count > 0 && jam.Delete(1) == korvina::jam::DeleteResult::Deleted &&
        jam.MessageCount() != count - 1)
        ::abort();
    return 0;
}
