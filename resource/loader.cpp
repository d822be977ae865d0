// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a resource's fixed head, and single image headers, from an existing file.

#include "resource/resource_store.hpp"

#include "resource/file_name_case.hpp"
#include "resource/file_stream.hpp"
#include "resource/image_block.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pixva {

namespace {
constexpr std::size_t kDirectoryBytes = kDirectoryRows * DirectoryEntry::kSize;
constexpr std::size_t kPaletteBankBytes = kPaletteCount * kPaletteBytes;

/// Copies the bytes of `source` that the file supplied (`available` of them, counted from
/// `first`) over `target`; a short file leaves the rest of the target as it was.
template <typename Bytes>
void overlay(Bytes& target, const std::vector<std::uint8_t>& source, std::size_t first,
             std::size_t available) {
    for (std::size_t i = 0; i < target.size() && first + i < available; ++i)
        target[i] = source[first + i];
}

void overlayOffset(std::uint32_t& offset, const std::vector<std::uint8_t>& source,
                   std::size_t first, std::size_t available) {
    std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
        static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 24)};
    overlay(bytes, source, first, available);
    offset = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
             static_cast<std::uint32_t>(bytes[2]) << 16 |
             static_cast<std::uint32_t>(bytes[3]) << 24;
}
} // namespace

std::uint16_t ResourceStore::loadResource(const std::string& fileName) {
    // Read-only: a resource on a write-protected file or file system loads as any other.
    FileStream file(resolveExistingFile(fileName), "rb");
    if (!file) {
        feedback_.failureBeep();
        return 0;
    }
    std::array<std::uint8_t, kIdentification.size()> identification{};
    if (!file.read(identification) ||
        std::memcmp(identification.data(), kIdentification.data(), kIdentification.size()) != 0)
        return 0;

    const int hiRes = file.readByte();
    if (hiRes < 0)
        return 0;
    // Only 1 means HiRes; any other byte is taken as off, so that the box, the size limits and
    // the byte the next build writes agree.
    options_.hiRes = hiRes == 1 ? 1 : 0;
    applySizeLimits();

    std::array<std::uint8_t, 2> countBytes{};
    const std::size_t countRead = file.readSome(countBytes);
    std::uint16_t count = 0;
    if (countRead == countBytes.size())
        count = static_cast<std::uint16_t>(countBytes[0] | countBytes[1] << 8);
    // The rest of the program addresses 4000 rows; a damaged count must not make it go further.
    count = std::min<std::uint16_t>(count, kDirectoryRows);

    // The rest of the head in two reads; whatever a short file does not cover stays as it was.
    std::vector<std::uint8_t> directory(kDirectoryBytes);
    const std::size_t directoryRead = countRead == countBytes.size() ? file.readSome(directory) : 0;
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        const std::size_t record = row * DirectoryEntry::kSize;
        overlay(names_[row].name, directory, record + 2, directoryRead);
        overlayOffset(names_[row].offset, directory, record + 2 + kNameBytes, directoryRead);
    }
    std::vector<std::uint8_t> palettes(kPaletteBankBytes);
    const std::size_t palettesRead = directoryRead == kDirectoryBytes ? file.readSome(palettes) : 0;
    for (std::size_t p = 0; p < kPaletteCount; ++p)
        overlay(paletteBank[p], palettes, p * kPaletteBytes, palettesRead);
    return count;
}

bool ResourceStore::readImageHeader(const std::string& fileName, std::uint32_t offset) {
    FileStream file(resolveExistingFile(fileName), "rb");
    if (!file)
        return false;
    readImageHeader(file, file.size(), offset);
    return true;
}

void ResourceStore::readImageHeader(FileStream& resource, std::uint64_t fileSize,
                                    std::uint32_t offset) {
    // An empty row and a block no reader may use both show as the cleared header.
    const ImageBlock block = readImageBlockAt(resource, fileSize, offset, PaletteUse::AsStored);
    if (block.usable())
        imageHeader = block.header;
    else
        imageHeader.clear();
}

} // namespace pixva
