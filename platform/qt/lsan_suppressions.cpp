// Leak reports the window tests cannot act on: allocations that the font and
// display libraries under Qt keep for the life of the process. Read only by
// LeakSanitizer, in sanitizer builds.

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libfreetype.so\n"
         "leak:libQt6Gui.so\n"
         "leak:libQt6Core.so\n"
         "leak:libQt6Widgets.so\n"
         "leak:libglib-2.0.so\n";
}
