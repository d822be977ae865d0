// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paths and permissions: which file a path names, its folder, whether it may be written, and
// where its symbolic links lead.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pixva {

bool fileExists(const std::string& path);

/// Which file a path names, so that two spellings or links of one file compare equal.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
/// Nothing when `path` names no file.
std::optional<FileIdentity> fileIdentity(const std::string& path);

void removeFile(const std::string& path);

/// The names of `folder`'s entries that are no folders (files and links), in the order the
/// folder delivers them; none when it cannot be read.
std::vector<std::string> fileNamesIn(const std::string& folder);

/// The folder part of `path`: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path);

/// Puts the folder's entries on the disk. True as well where the folder cannot be opened for
/// reading or the file system cannot sync folders: neither is a failure of the write before.
bool syncFolder(const std::string& folder);

/// No write permission for anyone: the file's "read-only" attribute, which holds for the
/// super-user as well.
bool hasNoWritePermission(const struct stat& st);

/// `path` with every symbolic link on its last component followed, and the status of the file
/// it ends at (`exists` false when there is none); false for a link loop or an unreadable link.
bool followLinksToFile(const std::string& path, std::string& resolved, struct stat& st,
                       bool& exists);

/// `name`, given in the working directory that `folder` names from where the program started,
/// as seen from there: "sprites" and "../GAME.RES" give "GAME.RES". A ".." is folded into the
/// folder only where that folder is no link, so that the shorter name is the same file.
std::string seenFromStartFolder(const std::string& folder, const std::string& name);

} // namespace pixva
