// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/temp_dir.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace pixva::test {

// Gives a test a directory of its own and a scoped change of the working directory, each undone by
// its destructor, and lists a folder's names. Where both are used together, the ScopedChdir has to
// be destroyed first, so that the process has left the directory before it is removed.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pixva-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer with a terminating null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        throw std::runtime_error("cannot create a temporary directory from " + pattern);
    path_ = name.data();
}

TempDir::~TempDir() {
    // The error_code overloads report failures without throwing; an exception leaving a destructor
    // would end the test program.
    std::error_code ignored;
    // A test may have taken write permission away; give it back so everything goes.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

ScopedChdir::ScopedChdir(const std::string& directory) {
    // Read before the chdir, and absolute, so it still leads back from the new directory.
    previous_ = std::filesystem::current_path().string();
    if (chdir(directory.c_str()) != 0)
        throw std::runtime_error("cannot change to " + directory);
}

ScopedChdir::~ScopedChdir() {
    if (chdir(previous_.c_str()) != 0) {
        // The old directory vanished; the root always exists.
        [[maybe_unused]] const int ignored = chdir("/");
    }
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace pixva::test
