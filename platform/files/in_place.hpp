// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Changing an open file in place: which file it is right now, and a record written at its
// offset in one system call and then made durable.

#include "platform/files/file_stream.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pixva {

/// What tells one state of a file from another: the file (device, inode) and its size and
/// modification time. A file replaced under its name, or changed by another writer, no longer
/// has the stamp it had.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

/// The stamp of the open file; nothing when none is open.
std::optional<FileStamp> fileStamp(const FileStream& file);

/// The stamp of the file `path` names now, through links; nothing when there is none.
std::optional<FileStamp> pathStamp(const std::string& path);

/// `bytes` at `offset` in one positioned write past the stream's buffer, then
/// synced; false unless every byte went out and reached the disk. A record is never torn by a
/// process killed between two writes.
bool writeInPlace(FileStream& file, std::uint64_t offset, std::span<const std::uint8_t> bytes);

} // namespace pixva
