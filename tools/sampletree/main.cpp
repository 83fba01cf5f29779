// korvina-sampletree DIR: writes the sample FidoNet tree below DIR.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/sampletree/sample_tree.h"

namespace {

void Usage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "usage: %s DIR\n"
                 "Writes a sample FidoNet tree below DIR: drive D in DIR/d, drive F in DIR/f.\n",
                 program);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout, argv[0]);
        return 0;
    }
    // Any other option is a mistake, not a directory to make: a directory
    // that must start with "-" can be given as ./-name.
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        Usage(stderr, argv[0]);
        return 2;
    }
    std::string error;
    if (!korvina::sampletree::WriteSampleTree(argv[1], error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
