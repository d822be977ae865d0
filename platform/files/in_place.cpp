// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/in_place.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace pixva {

namespace {
FileStamp stampOf(const struct stat& st) {
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}
} // namespace

std::optional<FileStamp> fileStamp(const FileStream& file) {
    struct stat st {};
    if (file.descriptor() < 0 || ::fstat(file.descriptor(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

std::optional<FileStamp> pathStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

bool writeInPlace(FileStream& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    const int fd = file.descriptor();
    if (fd < 0)
        return false;
    ssize_t written = -1;
    do {
        written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    } while (written < 0 && errno == EINTR);
    // A short write of a record this small means a full disk or a failing device: the rest is
    // not tried again, so no second call can split the record.
    if (written < 0 || static_cast<std::size_t>(written) != bytes.size())
        return false;
    return ::fsync(fd) == 0;
}

} // namespace pixva
