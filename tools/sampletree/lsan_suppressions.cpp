// Linked into sanitizer builds only. The platform keeps one iconv converter
// per pair of code pages open for the whole process, on purpose; the leak
// checker would report them at exit and fail the run.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:iconv_open\n";
}
