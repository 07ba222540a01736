// Every text the tool writes, in one place.
#ifndef PELQUIN_MESSAGES_H
#define PELQUIN_MESSAGES_H

#include "version.h"

// The title notice, in two pieces; the second names the word size of the build.
inline constexpr const char* titleNotice =
    "pelquin " PELQUIN_VERSION " - ODBC data sources whose driver is installed, ";
inline constexpr const char* titleWordSize = sizeof(void*) == 8 ? "64 bit:\n" : "32 bit:\n";

inline constexpr const char* usageLines[] = {
    "pelquin [-b] [-s|u]\n",
    "  -b - brief mode, data source name without driver name\n",
    "  -s - show system data sources only\n",
    "  -u - show user data sources only\n",
};

// Printed with the argument as it was received in place of %s.
inline constexpr const char* badArgumentFormat = "Bad argument %s. Ignored.\n";

// One listed data source: name and driver description, or the name alone.
inline constexpr const char* fullLineFormat = "%s\t%s\n";
inline constexpr const char* briefLineFormat = "%s\n";

// These two end without a line end.
inline constexpr const char* noEnvironmentMessage = "ERROR: could not allocate environment handle.";
inline constexpr const char* versionRefusedMessage = "ERROR: could not set ODBC version";

// Windows: odbc32.dll is taken from the system folder alone; without it there,
// the listing goes on to report that no environment could be had.
inline constexpr const char* noDriverManagerMessage =
    "ERROR: the driver manager odbc32.dll could not be loaded from the system folder\n";
// Windows without SetDefaultDllDirectories: the system folder could not be
// made the DLL folder, and odbc32.dll is not loaded without it; the listing
// goes on as above.
inline constexpr const char* dllFolderRefusedMessage =
    "ERROR: the system folder could not be made the DLL folder, so the driver manager odbc32.dll "
    "was not loaded\n";
// Windows: the system folder's odbc32.dll lacks one of the calls the tool
// makes, named in place of %s; the listing goes on as above.
inline constexpr const char* missingCallFormat =
    "ERROR: the driver manager odbc32.dll in the system folder lacks %s\n";
inline constexpr const char* outOfMemoryMessage =
    "ERROR: out of memory while reading the installed drivers\n";
// Any line lost on standard output: the listing, or the bad-argument lines
// of a run that ended with help.
inline constexpr const char* outputNotWrittenMessage =
    "ERROR: standard output could not be written\n";

#endif
