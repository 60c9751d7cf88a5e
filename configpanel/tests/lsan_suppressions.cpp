// Leak-checker suppressions for the panel tests: fontconfig keeps its caches, and the offscreen platform its screen, for the process lifetime.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libqoffscreen.so\n";
}
