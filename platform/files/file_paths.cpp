// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/file_paths.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pixva {

namespace {
// Answers questions about paths by asking the file system afresh on each call; the functions share
// no state beyond this limit. Link following reads one link at a time with lstat and readlink,
// using the folder lookup to place relative targets. The start-folder function mixes text folding
// with checks against the current working directory, so its result depends on where the process
// stands when it is called.
constexpr std::size_t kMaxSymbolicLinks = 40;
} // namespace

// stat follows links, so a dangling link counts as absent, while a folder counts as existing.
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

// Removes a link itself, not the file it leads to; a failure goes unreported.
void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

std::vector<std::string> fileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_type != DT_DIR)
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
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
    // The last pass only examines what the 40th link led to; if that is a link too, the loop ends
    // and the call fails.
    for (std::size_t hop = 0; hop <= kMaxSymbolicLinks; ++hop) {
        if (::lstat(current.c_str(), &st) != 0) {
            // Any lstat failure lands here, not just a missing name, and `st` then holds nothing
            // usable.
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
        // readlink cuts a long target without an error, so a completely filled buffer may be
        // incomplete and is refused.
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return false;
        const std::string to(link.data(), static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: "/a/b" pointing to "c" continues at
        // "/a/c".
        current = to.front() == '/' ? to : folderOf(current) + "/" + to;
    }
    return false;
}

std::string seenFromStartFolder(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path start = fs::path(folder).lexically_normal();
    if (name.starts_with('/') || start.empty() || start == ".")
        return name;
    std::vector<fs::path> components(start.begin(), start.end());
    while (!components.empty() && components.back().empty())
        components.pop_back(); // a trailing slash
    const fs::path joined = start / name;
    // Only the leading ".." of the name are folded, each into a real folder of that name: a
    // ".." after a link leads elsewhere.
    std::size_t ups = 0;
    bool leading = true;
    for (const fs::path& part : fs::path(name)) {
        if (part == ".." && !leading)
            return joined.string();
        leading = leading && part == "..";
        ups += leading ? 1 : 0;
    }
    if (ups == 0 || ups > components.size())
        return joined.string();
    fs::path below = ".";
    fs::path above = "..";
    // Climbs from the working directory, which must be `folder` by now. For "data/sprites" and
    // "../../GAME.RES", "../sprites" must be "." and then "../../data" must be "..", which yields
    // "GAME.RES".
    for (std::size_t k = 1; k <= ups; ++k) {
        const fs::path& part = components[components.size() - k];
        std::error_code error;
        const fs::path named = above / part;
        // symlink_status does not follow a link, so a linked component fails here; errors also end
        // in the unfolded path rather than an exception.
        if (part == ".." || part == "/" ||
            fs::symlink_status(named, error).type() != fs::file_type::directory ||
            !fs::equivalent(named, below, error))
            return joined.string();
        below = above;
        above /= "..";
    }
    return joined.lexically_normal().string();
}

} // namespace pixva
