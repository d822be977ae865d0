// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a reader of an archive refuses: a head it cannot take, and the directory rows whose
// pixels it cannot read. The games' reader (pixva_archive.h) applies the same rule, so the
// listings and a game agree on every file.

#include "platform/files/file_stream.hpp"
#include "resource/image_block.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace pixva {

enum class HeadFault : std::uint8_t {
    None,
    ShortHead,       // the file ends before the fixed head does
    Identification,  // it does not begin with the identification
    CountAboveLimit, // the image count is above the 4000 directory rows
};

/// The fault of an archive's head, checked in the order of HeadFault, from the file's first
/// bytes (the resource header's, as far as the file has them) and its length.
HeadFault headFault(std::span<const std::uint8_t> start, std::uint64_t fileSize);
/// The same with the first bytes read from the file.
HeadFault headFault(FileStream& resource, std::uint64_t fileSize);

/// A block read under PaletteUse::WholeField as a reader of its pixels takes it: the faults come
/// in the reader's order (offset, pixel count, palette, pixels past the end), and a row padding
/// above 3 is none; it only keeps the export from writing the source bitmap again.
ImageBlock asReadable(ImageBlock block);
/// The block at a row's offset, read and taken so.
ImageBlock readableBlock(BlockHeaderReader& headers, std::uint32_t offset);

/// True when the block's 26 header bytes were not read at all, so its fields are unknown.
bool headerUnread(BlockFault fault);

/// Short English texts for the listings of the batch tool; empty for None.
std::string_view faultText(HeadFault fault);
std::string_view faultText(BlockFault fault);

} // namespace pixva
