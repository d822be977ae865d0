// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/image_block.hpp"

#include <algorithm>
#include <array>

namespace pixva {

// Decodes image block headers and decides whether each block can be used. The entry points differ
// only in how they obtain the header bytes, which they pass as a callback to one shared routine
// that makes the checks. The listing reader also remembers where a small block ends, and fills a
// window of file bytes when the next request starts exactly there.
std::uint8_t paletteSlot(const ImageHeader& header, PaletteUse palette) {
    return palette == PaletteUse::LowByte ? static_cast<std::uint8_t>(header.paletteNumber & 0xFF)
                                          : static_cast<std::uint8_t>(header.paletteNumber);
}

namespace {

/// The checks of readImageBlock; `readHeader` fills the 26 bytes at `offset`, false when the
/// file cannot supply them.
ImageBlock checkedBlock(std::uint32_t offset, std::uint64_t fileSize, PaletteUse palette,
                        auto readHeader) {
    ImageBlock block;
    if (offset < kHeadSize) {
        block.fault = BlockFault::InsideHead;
        return block;
    }
    std::array<std::uint8_t, ImageHeader::kSize> bytes{};
    // The sum is made in 64 bits: offset 4294967290 plus 26 would wrap to 20 in 32 bits and pass.
    // The callback runs only once the header is known to fit in the given file size.
    if (static_cast<std::uint64_t>(offset) + ImageHeader::kSize > fileSize || !readHeader(bytes)) {
        block.fault = BlockFault::HeaderPastEnd;
        return block;
    }
    block.header = ImageHeader::decode(bytes);
    const ImageHeader& h = block.header;
    const std::uint64_t pixels = static_cast<std::uint64_t>(h.width) * h.height;
    // The first failed test decides the fault, but the decoded header stays in the block, so a
    // caller can still look at its fields. Testing the count first also means that the file-end
    // test below holds for the stored count as well as for the area.
    if (h.pixelCount != pixels)
        block.fault = BlockFault::PixelCountNotArea;
    else if (palette == PaletteUse::WholeField && h.paletteNumber >= kPaletteCount)
        block.fault = BlockFault::NoSuchPalette;
    else if (palette == PaletteUse::LowByte && paletteSlot(h, palette) >= kPaletteCount)
        block.fault = BlockFault::NoSuchPalette;
    else if (static_cast<std::uint64_t>(offset) + ImageHeader::kSize + pixels > fileSize)
        block.fault = BlockFault::PixelsPastEnd;
    else if (h.rowPadding > kMaxRowPadding)
        block.fault = BlockFault::PaddingTooLarge;
    return block;
}

} // namespace

ImageBlock readImageBlock(FileStream& resource, std::uint32_t offset, PaletteUse palette) {
    // An offset inside the head is refused before the size is looked at, so the stream is not
    // asked for it.
    const std::uint64_t fileSize = offset < kHeadSize ? 0 : resource.size();
    return checkedBlock(offset, fileSize, palette, [&](std::span<std::uint8_t> bytes) {
        return resource.seek(offset) && resource.read(bytes);
    });
}

ImageBlock readImageBlockAt(FileStream& resource, std::uint64_t fileSize, std::uint32_t offset,
                            PaletteUse palette) {
    return checkedBlock(offset, fileSize, palette, [&](std::span<std::uint8_t> bytes) {
        return resource.readAt(offset, bytes);
    });
}

ImageBlock imageBlockFrom(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                          std::uint32_t offset, PaletteUse palette) {
    return checkedBlock(offset, fileSize, palette, [&](std::span<std::uint8_t> header) {
        // Too few bytes from the caller end as HeaderPastEnd, even when the file size alone would
        // allow a header.
        if (bytes.size() < header.size())
            return false;
        std::copy_n(bytes.begin(), header.size(), header.begin());
        return true;
    });
}

namespace {
// A window costs a copy of its bytes; it pays where blocks are small, so that it holds many
// headers, and costs little more than a header's read where they are not.
constexpr std::size_t kHeaderWindowBytes = 64 * 1024;
constexpr std::uint64_t kSmallBlockBytes = 4 * 1024;
} // namespace

ImageBlock BlockHeaderReader::read(std::uint32_t offset, PaletteUse palette) {
    const ImageBlock block =
        checkedBlock(offset, fileSize_, palette,
                     [&](std::span<std::uint8_t> bytes) { return readHeader(offset, bytes); });
    const std::uint64_t blockBytes = ImageHeader::kSize + std::uint64_t{block.header.pixelCount};
    // Zero means no prediction, and any large or refused block resets it. A usable block at 1000
    // with 100 pixels takes 126 bytes, so 1126 is expected next.
    nextBlock_ = block.usable() && blockBytes <= kSmallBlockBytes ? offset + blockBytes : 0;
    return block;
}

bool BlockHeaderReader::readHeader(std::uint32_t offset, std::span<std::uint8_t> bytes) {
    // The start is compared first because the subtraction would wrap for an earlier offset. The
    // whole header must lie in the window; one that is cut off at its end does not count.
    const auto inWindow = [&] {
        return offset >= windowStart_ && offset - windowStart_ + bytes.size() <= windowLength_;
    };
    // A small block directly before this one: the following headers are likely close by.
    if (!inWindow() && nextBlock_ != 0 && offset == nextBlock_) {
        window_.resize(kHeaderWindowBytes);
        windowStart_ = offset;
        // The length is what the read returned, not the size of the buffer, so bytes left from an
        // earlier window are not taken for file content.
        windowLength_ = resource_.readSomeAt(offset, window_);
    }
    // Asked again because the window may just have been filled, or may have come back too short. A
    // direct read then decides whether the header can be had.
    if (!inWindow())
        return resource_.readAt(offset, bytes);
    std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(offset - windowStart_), bytes.size(),
                bytes.begin());
    return true;
}

std::optional<ImageHeader> readImageBlockHeader(FileStream& resource, std::uint32_t offset) {
    const ImageBlock block = readImageBlock(resource, offset, PaletteUse::WholeField);
    if (!block.usable())
        return std::nullopt;
    return block.header;
}

} // namespace pixva
