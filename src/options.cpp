#include "options.h"

#include "messages.h"

namespace {

// ASCII only: the tool sets no locale, and bytes from 0x80 up stay as they are.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isOption(const char* argument) { return argument[0] == '-' || argument[0] == '/'; }

} // namespace

ScanResult scanArguments(int argc, const char* const argv[], ListOptions* options, FILE* messages) {
    *options = ListOptions{};
    bool badArgument = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!isOption(argument))
            continue;
        // Only the character after the lead counts; a lone lead offers its NUL.
        switch (upperAscii(argument[1])) {
        case '?':
        case 'H':
            return ScanResult::Help;
        case 'B':
            options->brief = true;
            break;
        case 'S':
            options->scope = DataSourceScope::System;
            break;
        case 'U':
            if (options->scope != DataSourceScope::System)
                options->scope = DataSourceScope::User;
            break;
        default:
            fprintf(messages, badArgumentFormat, argument);
            badArgument = true;
            break;
        }
    }
    return badArgument ? ScanResult::BadArgument : ScanResult::List;
}

void printUsage() {
    for (const char* line : usageLines)
        fputs(line, stderr);
}
