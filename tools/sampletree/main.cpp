// korvina-sampletree DIR: writes the sample FidoNet tree below DIR.
#include <cstdio>
#include <string>

#include "tools/sampletree/sample_tree.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(
            stderr,
            "usage: %s DIR\n"
            "Writes a sample FidoNet tree below DIR: drive D in DIR/d, drive F in DIR/f.\n",
            argv[0]);
        return 2;
    }
    std::string error;
    if (!korvina::sampletree::WriteSampleTree(argv[1], error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
