// Fuzzes the argument scan. The input is split at NUL bytes into arguments;
// every input must give what a small model of the command line rules gives:
// the same result, the same options, and exactly one message for each bad
// option argument before the first help option.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

struct Expected {
    ScanResult result = ScanResult::List;
    ListOptions options;
    std::string messages;
};

Expected model(const std::vector<std::string>& args) {
    Expected e;
    bool bad = false;
    for (const std::string& arg : args) {
        if (arg.empty() || (arg[0] != '-' && arg[0] != '/'))
            continue;
        unsigned char letter = arg.size() > 1 ? static_cast<unsigned char>(arg[1]) : 0;
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<unsigned char>(letter - ('a' - 'A'));
        if (letter == '?' || letter == 'H') {
            e.result = ScanResult::Help;
            return e;
        }
        if (letter == 'B') {
            e.options.brief = true;
        } else if (letter == 'S') {
            e.options.scope = DataSourceScope::System;
        } else if (letter == 'U') {
            if (e.options.scope == DataSourceScope::All)
                e.options.scope = DataSourceScope::User;
        } else {
            e.messages += "Bad argument " + arg + ". Ignored.\n";
            bad = true;
        }
    }
    if (bad)
        e.result = ScanResult::BadArgument;
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    std::vector<const char*> argv = {"pelquin"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);

    char* buffer = nullptr;
    size_t length = 0;
    FILE* messages = open_memstream(&buffer, &length);
    ListOptions options;
    options.brief = true; // the scan must start from the defaults itself
    options.scope = DataSourceScope::User;
    ScanResult result =
        scanArguments(static_cast<int>(argv.size() - 1), argv.data(), &options, messages);
    fclose(messages);
    std::string written(buffer, length);
    free(buffer);

    Expected e = model(args);
    if (result != e.result || written != e.messages)
        abort();
    if (result == ScanResult::List &&
        (options.brief != e.options.brief || options.scope != e.options.scope))
        abort();
    return 0;
}
