// Leak-check suppressions built into every program of a sanitizer build.

// fontconfig keeps its configuration and caches for the life of the process;
// shutting it down while pango's font-matching threads may run is unsafe.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// A matched suppression is expected, not news: no statistics on exit.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
