// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/archive_check.hpp"

#include <algorithm>
#include <array>

namespace pixva {

// Decides whether an archive's head and its image blocks can be read, and words each refusal for a
// listing. The overload taking a file reads the first bytes and hands them to this one, which
// stops at the first fault it meets. For a block, readableBlock reads it with WholeField and
// passes it through asReadable, which lifts the one fault that does not hinder reading. Nothing is
// kept between calls.
HeadFault headFault(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
    // Both lengths count, as a read may yield fewer bytes than the file's size promises. This test
    // has to come first: the copy below takes kSize bytes from `start` without a check of its own.
    if (fileSize < kHeadSize || start.size() < ResourceHeader::kSize)
        return HeadFault::ShortHead;
    if (!std::equal(kIdentification.begin(), kIdentification.end(), start.begin(),
                    [](char expected, std::uint8_t byte) {
                        // Where char is signed, a character above 127 would be negative and never
                        // equal its byte; the cast puts both in 0 to 255.
                        return static_cast<std::uint8_t>(expected) == byte;
                    }))
        return HeadFault::Identification;
    std::array<std::uint8_t, ResourceHeader::kSize> bytes{};
    std::copy_n(start.begin(), bytes.size(), bytes.begin());
    // Exactly 4000 images pass; 4001 is the first count refused.
    if (ResourceHeader::decode(bytes).imageCount > kDirectoryRows)
        return HeadFault::CountAboveLimit;
    return HeadFault::None;
}

HeadFault headFault(FileStream& resource, std::uint64_t fileSize) {
    std::array<std::uint8_t, ResourceHeader::kSize> bytes{};
    const std::size_t read = resource.readSomeAt(0, bytes);
    // Only the bytes really read are passed on, so the zeros filling the rest of the array are not
    // taken for file content and a short read ends as ShortHead.
    return headFault(std::span<const std::uint8_t>(bytes.data(), read), fileSize);
}

ImageBlock asReadable(ImageBlock block) {
    // Only the fault is cleared; the header keeps the padding as it was read.
    if (block.fault == BlockFault::PaddingTooLarge)
        block.fault = BlockFault::None;
    return block;
}

ImageBlock readableBlock(BlockHeaderReader& headers, std::uint32_t offset) {
    return asReadable(headers.read(offset, PaletteUse::WholeField));
}

bool headerUnread(BlockFault fault) {
    return fault == BlockFault::InsideHead || fault == BlockFault::HeaderPastEnd;
}

// The limits the texts name.
static_assert(kDirectoryRows == 4000 && kPaletteCount == 10 && kMaxRowPadding == 3);

std::string_view faultText(HeadFault fault) {
    switch (fault) {
    case HeadFault::None:
        return {};
    case HeadFault::ShortHead:
        return "shorter than the head of an archive";
    case HeadFault::Identification:
        return "not a PixelVaultMaker archive";
    case HeadFault::CountAboveLimit:
        return "image count above 4000";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::string_view faultText(BlockFault fault) {
    switch (fault) {
    case BlockFault::None:
        return {};
    case BlockFault::InsideHead:
        return "image offset inside the head";
    case BlockFault::HeaderPastEnd:
        return "image offset outside the archive";
    case BlockFault::PixelCountNotArea:
        return "pixel count differs from width x height";
    case BlockFault::NoSuchPalette:
        return "palette number above 9";
    case BlockFault::PixelsPastEnd:
        return "image pixels run past the end";
    case BlockFault::PaddingTooLarge:
        return "row padding above 3";
    }
    return {};
}

} // namespace pixva
