/* The tool takes its arguments as written: a wildcard is never expanded,
   whatever the C runtime's default. */
int _dowildcard = 0;
