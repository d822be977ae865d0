// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a resource's fixed head, and opening the file of a held archive again.

#include "resource/archive.hpp"

#include "resource/file_name_case.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pixva {

namespace {
/// Copies the bytes of `head` from `first` on that the file supplied (`available` of them,
/// counted from the start of the file) over `target`; a short file leaves the rest of the
/// target as it was.
template <typename Bytes>
void overlay(Bytes& target, const std::vector<std::uint8_t>& head, std::size_t first,
             std::size_t available) {
    for (std::size_t i = 0; i < target.size() && first + i < available; ++i)
        target[i] = head[first + i];
}

void overlayOffset(std::uint32_t& offset, const std::vector<std::uint8_t>& head, std::size_t first,
                   std::size_t available) {
    std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
        static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 24)};
    overlay(bytes, head, first, available);
    offset = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
             static_cast<std::uint32_t>(bytes[2]) << 16 |
             static_cast<std::uint32_t>(bytes[3]) << 24;
}

constexpr std::size_t kHiResByte = kIdentification.size();
constexpr std::size_t kCountBytes = kHiResByte + 1;
static_assert(kCountBytes + 2 == kDirectoryOffset);
} // namespace

LoadReport loadArchive(const std::string& fileName) {
    LoadReport report;
    // Read-only: a resource on a write-protected file or file system loads as any other.
    const std::string path = resolveExistingFile(fileName);
    FileStream file(path, "rb");
    if (!file) {
        report.fault = LoadFault::CannotOpen;
        return report;
    }
    Archive& archive = report.archive;
    archive.stamp = fileStamp(file);
    // The whole head in one read, the rows and palettes decoded from it.
    std::vector<std::uint8_t> head(kHeadSize);
    const std::size_t available = file.readSome(head);
    if (available <= kHiResByte ||
        std::memcmp(head.data(), kIdentification.data(), kIdentification.size()) != 0) {
        report.fault = LoadFault::NotArchive;
        return report;
    }
    archive.path = path;
    // Only 1 means HiRes; any other byte is taken as off, so that the box, the size limits and
    // the byte the next build writes agree.
    archive.hiRes = head[kHiResByte] == 1 ? 1 : 0;
    std::uint16_t count = 0;
    if (available >= kDirectoryOffset)
        count = static_cast<std::uint16_t>(head[kCountBytes] | head[kCountBytes + 1] << 8);
    // The rest of the program addresses 4000 rows; a damaged count must not make it go further.
    archive.imageCount = std::min<std::uint16_t>(count, kDirectoryRows);

    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        const std::size_t record = kDirectoryOffset + row * DirectoryEntry::kSize;
        NameRow& target = archive.rows[row];
        if (record + DirectoryEntry::kSize <= available) {
            std::array<std::uint8_t, DirectoryEntry::kSize> bytes;
            std::memcpy(bytes.data(), head.data() + record, bytes.size());
            const DirectoryEntry entry = DirectoryEntry::decode(bytes);
            target = NameRow{entry.name, entry.offset};
            continue;
        }
        overlay(target.name, head, record + 2, available);
        overlayOffset(target.offset, head, record + 2 + kNameBytes, available);
    }
    // The palettes only of a file that holds the whole directory.
    if (available >= kPaletteBankOffset)
        for (std::size_t p = 0; p < kPaletteCount; ++p)
            overlay(archive.palettes[p], head, kPaletteBankOffset + p * kPaletteBytes, available);
    return report;
}

OpenedArchive openHeldArchive(const Archive& archive, Access access) {
    OpenedArchive opened;
    if (!archive.held()) {
        opened.fault = AccessFault::CannotOpen;
        return opened;
    }
    const bool update = access == Access::Update;
    opened.file = update ? openForUpdate(archive.path) : FileStream(archive.path, "rb");
    if (!opened.file) {
        opened.fault = AccessFault::CannotOpen;
        return opened;
    }
    // Locked before the stamp is compared, so that no writer changes the file in between.
    if (access != Access::Read) {
        opened.lock = FileLock(opened.file, update ? LockKind::Write : LockKind::Read);
        if (opened.lock.state() == LockState::Busy) {
            opened.fault = AccessFault::Busy;
            return opened;
        }
    }
    const std::optional<FileStamp> stamp = fileStamp(opened.file);
    // A file whose stamp cannot be taken is no file this program has seen.
    if (!stamp || stamp != archive.stamp) {
        opened.fault = AccessFault::Changed;
        return opened;
    }
    // A file renamed over the name after it was opened: the change would be lost with the old
    // file.
    const std::optional<FileStamp> named = update ? pathStamp(archive.path) : stamp;
    if (!named || named->device != stamp->device || named->inode != stamp->inode)
        opened.fault = AccessFault::Changed;
    return opened;
}

HeldBlock readHeldBlock(FileStream& file, const NameRow& row, PaletteUse palette) {
    HeldBlock held{readImageBlock(file, row.offset, palette)};
    const bool headerRead =
        held.block.fault != BlockFault::InsideHead && held.block.fault != BlockFault::HeaderPastEnd;
    if (headerRead && nameView(held.block.header.name) != nameView(row.name))
        held.fault = AccessFault::Changed;
    return held;
}

ImageHeader panelHeader(const Archive& archive, const NameRow& row) {
    OpenedArchive opened = openHeldArchive(archive);
    if (opened.fault != AccessFault::None)
        return {};
    const HeldBlock held = readHeldBlock(opened.file, row, PaletteUse::AsStored);
    return held.fault == AccessFault::None ? shownHeader(held.block) : ImageHeader{};
}

} // namespace pixva
