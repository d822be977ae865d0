// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Searching the current directory as the DOS file services did: ordinary files only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pixva {

struct FoundFile {
    std::string name; // as stored in the directory
    std::uint64_t size = 0;
    // Which file it is, so a caller can tell it from a file it already holds without a stat.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

class DirectorySearch {
  public:
    /// Files of the current directory whose names match `pattern` ("*" and "?" wildcards),
    /// whatever the letter case: regular files and links to them, no directories and no hidden
    /// dot-files, in the order the directory delivers them.
    std::vector<FoundFile> find(std::string_view pattern) const;
};

/// Case-insensitive DOS-style wildcard match ("*.bmp" matches "A.BMP").
bool matchesPattern(std::string_view pattern, std::string_view name);

} // namespace pixva
