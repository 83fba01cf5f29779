// Linked into sanitizer builds only. The platform keeps one iconv converter
// per pair of code pages open until the process ends, on purpose; the leak
// checker runs before that cache is torn down and would report them.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:iconv_open\n";
}
