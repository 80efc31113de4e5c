// Fontconfig, which cairo asks for its fonts, keeps its configuration and font caches
// for the life of the process and never frees them; LeakSanitizer would report them at
// exit of every program that draws text. LeakSanitizer reads these hooks from the
// program itself, not from a module it loads later, so every program that draws,
// itself or through the plotting module, is built with this file.
#if defined(__SANITIZE_ADDRESS__)
#define TESSAN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSAN_LEAK_CHECKED 1
#endif
#endif
#ifdef TESSAN_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Without the list of suppressions used: a program's standard error stays its own.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
