// korvina-nodelist: compiles nodelist and pointlist files into the listing,
// for batch jobs that run after each nodelist update.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/nodelist/nodelist_compiler.h"
#include "platform/messagebox.h"

namespace {

constexpr char kUsage[] =
    "Usage: korvina-nodelist [-o LISTING] FILE...\n"
    "\n"
    "Compiles the nodelist and pointlist FILEs, in the order given, into one\n"
    "listing with a line for every listed system:\n"
    "  zone:net/node.point   bbs(...) place(...) name(...) phone(...) other(...)\n"
    "\n"
    "  -o LISTING  write the listing to LISTING instead of f:\\nodelist.ndl\n"
    "              (drive F is the directory in KORVINA_DRIVE_F, else\n"
    "              ~/.korvina/drives/f)\n"
    "  --help      show this text\n"
    "\n"
    "A FILE that cannot be opened is reported on standard error as\n"
    "\"Unable to open FILE\" (one that cannot be read to its end as\n"
    "\"Unable to read FILE\") and the other files are still compiled; a\n"
    "listing that cannot be created is reported as \"Unable to open LISTING\".\n"
    "\n"
    "Exit status: 0 when every FILE was read and the listing written,\n"
    "1 otherwise.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string listing = korvina::NodelistCompiler::kDefaultListingPath;
    std::vector<std::string_view> files;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg.empty() || arg.front() != '-' || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "-o") {
            if (i + 1 >= argc) {
                std::fputs("korvina-nodelist: -o needs a path\n", stderr);
                std::fputs(kUsage, stderr);
                return 1;
            }
            listing = argv[++i];
        } else if (arg.size() > 2 && arg.substr(0, 2) == "-o") {
            listing = std::string(arg.substr(2));
        } else {
            std::fprintf(stderr, "korvina-nodelist: unknown option %s\n", argv[i]);
            std::fputs(kUsage, stderr);
            return 1;
        }
    }
    if (files.empty()) {
        // Writing an empty listing over the last good one is never what a
        // batch job that lost its file names wants.
        std::fputs("korvina-nodelist: no nodelist files given\n", stderr);
        std::fputs(kUsage, stderr);
        return 1;
    }

    // The compiler reports what it cannot open or write through the message
    // box seam; here that is a line on standard error, and a failed run.
    bool failed = false;
    korvina::platform::SetMessageBoxHandler(
        [&failed](void*, const std::string& text, const std::string&, unsigned) {
            failed = true;
            std::fprintf(stderr, "%s\n", text.c_str());
            return korvina::platform::IDOK;
        });

    korvina::NodelistCompiler compiler(listing);
    compiler.BeginCompile();
    for (std::string_view file : files) {
        if (compiler.CompileFile(file) != 1)
            failed = true;
    }
    if (compiler.WriteListing() < 0)
        failed = true;
    compiler.EndCompile();
    korvina::platform::SetMessageBoxHandler({});
    return failed ? 1 : 0;
}
