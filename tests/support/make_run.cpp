// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/make_run.hpp"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace pixva::test {

// Checks whether a program can be found on PATH, and runs make through env in a given directory
// with a controlled environment.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

CliRun runMake(const std::string& directory, std::vector<std::string> args) {
    TempDir scratch;
    const char* path = std::getenv("PATH");
    // env reads its own options and assignments first, then the command, so the caller's arguments
    // must follow "make".
    args.insert(args.begin(),
                {"-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL",
                 "PATH=" + std::string(PIXVA_BINARY_DIR) + ":" + (path ? path : ""), "make"});
    return runProgram("/usr/bin/env", args, scratch.path(), directory);
}

} // namespace pixva::test
