// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a resource's fixed head, and single image headers, from an existing file.

#include "resource/resource_store.hpp"

#include "resource/file_name_case.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/image_block.hpp"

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

std::uint16_t ResourceStore::loadResource(const std::string& fileName) {
    // Read-only: a resource on a write-protected file or file system loads as any other.
    FileStream file(resolveExistingFile(fileName), "rb");
    if (!file) {
        feedback_.failureBeep();
        return 0;
    }
    // The whole head in one read, the rows and palettes decoded from it.
    std::vector<std::uint8_t> head(kHeadSize);
    const std::size_t available = file.readSome(head);
    if (available < kIdentification.size() ||
        std::memcmp(head.data(), kIdentification.data(), kIdentification.size()) != 0 ||
        available <= kHiResByte)
        return 0;
    // Only 1 means HiRes; any other byte is taken as off, so that the box, the size limits and
    // the byte the next build writes agree.
    options_.hiRes = head[kHiResByte] == 1 ? 1 : 0;
    applySizeLimits();

    std::uint16_t count = 0;
    if (available >= kDirectoryOffset)
        count = static_cast<std::uint16_t>(head[kCountBytes] | head[kCountBytes + 1] << 8);
    // The rest of the program addresses 4000 rows; a damaged count must not make it go further.
    count = std::min<std::uint16_t>(count, kDirectoryRows);

    // Whatever a short file does not cover stays as it was.
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        const std::size_t record = kDirectoryOffset + row * DirectoryEntry::kSize;
        if (record + DirectoryEntry::kSize <= available) {
            std::array<std::uint8_t, DirectoryEntry::kSize> bytes;
            std::memcpy(bytes.data(), head.data() + record, bytes.size());
            const DirectoryEntry entry = DirectoryEntry::decode(bytes);
            names_[row] = NameRow{entry.name, entry.offset};
            continue;
        }
        overlay(names_[row].name, head, record + 2, available);
        overlayOffset(names_[row].offset, head, record + 2 + kNameBytes, available);
    }
    // The palettes only of a file that holds the whole directory.
    if (available >= kPaletteBankOffset)
        for (std::size_t p = 0; p < kPaletteCount; ++p)
            overlay(paletteBank[p], head, kPaletteBankOffset + p * kPaletteBytes, available);
    return count;
}

bool ResourceStore::readImageHeader(const std::string& fileName, std::uint32_t offset) {
    FileStream file(resolveExistingFile(fileName), "rb");
    if (!file)
        return false;
    BlockHeaderReader headers(file, file.size());
    readImageHeader(headers, offset);
    return true;
}

void ResourceStore::readImageHeader(BlockHeaderReader& headers, std::uint32_t offset) {
    // An empty row and a block no reader may use both show as the cleared header.
    const ImageBlock block = headers.read(offset, PaletteUse::AsStored);
    if (block.usable())
        imageHeader = block.header;
    else
        imageHeader.clear();
}

} // namespace pixva
