// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one reader of an image block's header, for a resource file whose offsets, sizes and
// counts cannot be trusted. Every reader (export, show, palette assignment, report rows, the
// list panel, the batch list) takes its header from here, so each applies the same checks.

#include "platform/files/file_stream.hpp"
#include "resource/format.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixva {

/// Largest row padding a block may carry: a bitmap row is padded to a multiple of 4 bytes.
inline constexpr std::uint16_t kMaxRowPadding = 3;

/// Why a block is refused; None for a block a reader may use.
enum class BlockFault : std::uint8_t {
    None,
    InsideHead,        // the offset (0 included) lies inside the fixed head
    HeaderPastEnd,     // the file ends before the 26 header bytes
    PixelCountNotArea, // pixel count differs from width x height
    NoSuchPalette,     // the palette number names none of the ten palettes
    PixelsPastEnd,     // the file ends before the last pixel
    PaddingTooLarge,   // row padding above kMaxRowPadding
};

/// How a reader takes the palette number; the one difference the readers are allowed.
enum class PaletteUse : std::uint8_t {
    WholeField, // export and palette assignment: the 16-bit value must be 0 to 9
    LowByte,    // show: the low byte selects the palette and must be 0 to 9
    AsStored,   // report rows and list panel: displayed as stored, never used as an index
};

struct ImageBlock {
    /// As read; all zero when the file could not supply the 26 bytes.
    ImageHeader header{};
    BlockFault fault = BlockFault::None;
    bool usable() const { return fault == BlockFault::None; }
};

/// The header of the block at `offset`, checked in the order of BlockFault: only a block that
/// holds width x height pixels, (per `palette`) names one of the ten palettes, lies wholly
/// inside the file and has a row padding of at most 3 is usable. So a damaged directory never
/// makes the head or bytes past the end pass for an image, and no reader writes more than the
/// block's pixels plus its padding.
ImageBlock readImageBlock(FileStream& resource, std::uint32_t offset, PaletteUse palette);

/// The same for a caller that reads many blocks of a file it only reads and whose length it
/// took once: one positioned read, and the stream's position stays where it was.
ImageBlock readImageBlockAt(FileStream& resource, std::uint64_t fileSize, std::uint32_t offset,
                            PaletteUse palette);

/// The same for a caller that has read the bytes from `offset` on itself, as many as it wanted
/// and the file held: the header is taken from the first 26 of `bytes`.
ImageBlock imageBlockFrom(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                          std::uint32_t offset, PaletteUse palette);

/// readImageBlockAt for a caller that reads the headers of many blocks of one file in file
/// order (the listings): where blocks are small and follow each other, one read of the bytes
/// after a header supplies the next headers too, instead of one read per header.
class BlockHeaderReader {
  public:
    BlockHeaderReader(FileStream& resource, std::uint64_t fileSize)
        : resource_(resource), fileSize_(fileSize) {}
    ImageBlock read(std::uint32_t offset, PaletteUse palette);

  private:
    bool readHeader(std::uint32_t offset, std::span<std::uint8_t> bytes);

    FileStream& resource_;
    std::uint64_t fileSize_;
    std::vector<std::uint8_t> window_; // file bytes from windowStart_ on
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
    std::uint64_t nextBlock_ = 0; // where the block after the last small one starts
};

/// The palette slot a usable block is shown with under `palette`.
std::uint8_t paletteSlot(const ImageHeader& header, PaletteUse palette);

/// The header of a usable block under PaletteUse::WholeField; nothing for any other.
std::optional<ImageHeader> readImageBlockHeader(FileStream& resource, std::uint32_t offset);

} // namespace pixva
