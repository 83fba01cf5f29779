// Feeds arbitrary JAM bases to the reader from memory: opens them as the
// plug-in does, counts them without entering, enters them and reads every
// message with its text and its MessageInfo (jam_input.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/jam/jam_input.h"
#include "plugins/areabase/jam_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvina::jam::BaseBytes files;
    if (!korvina::fuzz::SplitJamInput(data, size, files))
        return 0;
    const EchoInfo echo = korvina::fuzz::FuzzEcho("fuzz");
    korvina::jam::CJamBase jam;
    if (!jam.OpenBytes(&echo, std::move(files), "Sysop"))
        ::abort();  // bytes can always be read
    korvina::fuzz::ExerciseJamBase(jam);
    return 0;
}
