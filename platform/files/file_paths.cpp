// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/file_paths.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pixva {

namespace {
constexpr std::size_t kMaxSymbolicLinks = 40;
} // namespace

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES; // a folder the process may write but not read cannot be synced

    // Some file systems cannot sync a folder at all; that is no failure of this write.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

bool hasNoWritePermission(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool followLinksToFile(const std::string& path, std::string& resolved, struct stat& st,
                       bool& exists) {
    std::string current = path;
    for (std::size_t hop = 0; hop <= kMaxSymbolicLinks; ++hop) {
        if (::lstat(current.c_str(), &st) != 0) {
            exists = false;
            resolved = std::move(current);
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            resolved = std::move(current);
            return true;
        }
        std::vector<char> link(4096);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return false;
        const std::string to(link.data(), static_cast<std::size_t>(n));
        current = to.front() == '/' ? to : folderOf(current) + "/" + to;
    }
    return false;
}

} // namespace pixva
