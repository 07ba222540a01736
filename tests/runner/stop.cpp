/*
 * Keeps one process-wide list of folder paths, so that a fatal stop can delete them before
 * exiting.
 */
#include "stop.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// A static TempDir's constructor reaches this list before finishing, so the list outlives it and
// its destructor can still call releaseFolder.
std::vector<std::string>& liveFolders() {
    static std::vector<std::string> folders;
    return folders;
}

} // namespace

void stop(const std::string& why) {
    fprintf(stderr, "%s\n", why.c_str());
    // With an error code, a failed removal does not throw, and the remaining folders still get
    // their turn.
    std::error_code ignored;
    for (const std::string& folder : liveFolders())
        std::filesystem::remove_all(folder, ignored);
    exit(2);
}

void keepFolder(const std::string& path) { liveFolders().push_back(path); }

void releaseFolder(const std::string& path) {
    auto& folders = liveFolders();
    folders.erase(std::remove(folders.begin(), folders.end(), path), folders.end());
}

std::string failed(const std::string& what) { return what + ": " + strerror(errno); }
