// korvina-bigtree DIR [SIZE=N ...]: writes the big generated point system
// below DIR (big_tree.h says what and where).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/bigtree/big_tree.h"

namespace {

void Usage(std::FILE* out, const char* program) {
    // A default-constructed Sizes supplies the numbers shown as defaults. main starts from the
    // same state, so the help text cannot drift from what a run without NAME=N arguments uses.
    const korvina::bigtree::Sizes d;
    std::fprintf(
        out,
        "usage: %s DIR [NAME=N ...]\n"
        "Writes a generated point system below DIR: DIR/tree is its drive D (a FastEcho\n"
        "configuration and JAM bases), DIR/many the files of many small areas, listed by\n"
        "the drives D DIR/many-exact (exact paths) and DIR/many-upper (upper-case paths).\n"
        "Sizes, with their defaults:\n"
        "  areas=%d      all areas of the big system\n"
        "  big=%d         areas of big-messages=%d messages each, header bytes per\n"
        "                 message from big-first=%d to big-last=%d\n"
        "  medium=%d      areas of medium-messages=%d messages\n"
        "  small-min=%d small-max=%d   messages in each of the other areas\n"
        "  header=%d    header bytes per message outside the big areas\n"
        "  many=%d     small areas listed with upper-case paths, many-messages=%d each\n"
        "  seed=%u\n",
        program, d.areas, d.bigAreas, d.bigMessages, d.bigHeaderBytesFirst, d.bigHeaderBytesLast,
        d.mediumAreas, d.mediumMessages, d.smallMin, d.smallMax, d.headerBytes, d.manyAreas,
        d.manyMessages, d.seed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout, argv[0]);
        return 0;
    }
    // The count is tested first, since argv[1] may be read only when an argument exists. A leading
    // dash is refused so that a mistyped option does not become a directory name; "--help"
    // followed by anything else also ends here, because the help branch wants exactly one
    // argument.
    if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        Usage(stderr, argv[0]);
        return 2;
    }
    korvina::bigtree::Sizes sizes;
    // All settings are parsed before Write is called, so one bad argument ends the run with status
    // 2 and nothing on disk. Status 1 is kept for a failure of Write itself.
    for (int i = 2; i < argc; ++i) {
        if (!sizes.Set(argv[i])) {
            std::fprintf(stderr, "%s: not a size: %s\n", argv[0], argv[i]);
            Usage(stderr, argv[0]);
            return 2;
        }
    }
    std::string error;
    if (!korvina::bigtree::Write(argv[1], sizes, error, stderr)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
