// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A resource file as it was read: its directory, palettes and HiRes byte, and the stamp of the
// file they came from, so that an operation can tell whether the file is still that one.

#include "platform/files/file_lock.hpp"
#include "platform/files/in_place.hpp"
#include "resource/directory.hpp"
#include "resource/format.hpp"
#include "resource/image_block.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace pixva {

struct Archive {
    Archive() { blankRows(rows); }

    /// The file as opened; empty when no resource is held.
    std::string path;
    NameTable rows;
    std::uint16_t imageCount = 0; // at most kDirectoryRows
    PaletteBank palettes{};
    std::uint8_t hiRes = 0; // 1 or 0
    /// The file when it was read or last changed by this program.
    std::optional<FileStamp> stamp;

    bool held() const { return !path.empty(); }
};

enum class LoadFault : std::uint8_t {
    None,
    CannotOpen,
    NotArchive, // no identification at its start
};

struct LoadReport {
    Archive archive;
    LoadFault fault = LoadFault::None;
};

/// Reads the head of `fileName` (found in any letter case): every row, the count (cut to 4000),
/// the palettes and the HiRes byte (only 1 means on). What a short file does not cover stays
/// blank; its palettes only when it holds the whole directory.
LoadReport loadArchive(const std::string& fileName);

/// Why an operation on a held archive did not get to its file.
enum class AccessFault : std::uint8_t {
    None,
    CannotOpen,
    Changed, // the file is no longer the one the archive was read from
    Busy,    // another process holds its lock
};

/// What an operation does with the file it opens.
enum class Access : std::uint8_t {
    Read,     // one read
    ReadMany, // many reads under a read lock
    Update,   // changes in place under a write lock
};

/// The archive's file opened, locked as its access needs, with the check that it is the file
/// the archive was read from. The lock lasts as long as this.
struct OpenedArchive {
    FileStream file;
    FileLock lock;
    AccessFault fault = AccessFault::None;
    /// Opened on a file system that keeps no locks.
    bool unlocked() const { return lock.state() == LockState::Unsupported; }
};

/// `archive`'s file; Changed when its stamp differs, or when for an update its name no longer
/// leads to the file opened.
OpenedArchive openHeldArchive(const Archive& archive, Access access = Access::Read);

/// The block of a row at `offset` in the opened file, with the check that it still carries the
/// row's name; Changed when it does not (another file took the offset).
struct HeldBlock {
    ImageBlock block;
    AccessFault fault = AccessFault::None;
};
HeldBlock readHeldBlock(FileStream& file, const NameRow& row, PaletteUse palette);

/// The header the list panel and the report show for `block`: as read when usable, all zero
/// otherwise.
inline ImageHeader shownHeader(const ImageBlock& block) {
    return block.usable() ? block.header : ImageHeader{};
}

/// The header of `row`'s block as the list panel shows it: zeros when the file cannot be
/// opened, has changed, or the block cannot be used.
ImageHeader panelHeader(const Archive& archive, const NameRow& row);

} // namespace pixva
