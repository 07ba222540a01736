// lstrlenA, lstrcpyA and lstrcmpiA for platforms without windows.h. The tool
// sets no locale, so it runs in the C locale, whose case-insensitive
// comparison folds ASCII letters only.
#ifndef PELQUIN_PLATFORM_TEXT_H
#define PELQUIN_PLATFORM_TEXT_H

#include <string.h>
#include <strings.h>

inline int lstrlenA(const char* text) { return text ? static_cast<int>(strlen(text)) : 0; }

inline char* lstrcpyA(char* target, const char* source) { return strcpy(target, source); }

inline int lstrcmpiA(const char* left, const char* right) { return strcasecmp(left, right); }

#endif
