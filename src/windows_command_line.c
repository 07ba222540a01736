/* The tool takes its arguments as written: a wildcard is never expanded.
   Debian's mingw-w64 runtime does not expand them by default, but other
   runtimes (and mingw-w64 built with --enable-wildcard) do, so the program
   says so itself. */
int _dowildcard = 0;
