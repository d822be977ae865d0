// SPDX-License-Identifier: GPL-3.0-or-later
// Images with their pixels, and animation groups checked against the archive.

#include "resource/image_pixels.hpp"

#include "resource/file_name_case.hpp"

#include <unordered_set>

namespace pixva {

// Loads an image's pixels once its header has passed the checks, puts block faults into words, and
// matches a manifest's animation frames against the archive's image names. The two halves are
// independent: the first works on one row of an open file, the second on names alone.
ImagePixels readImagePixels(FileStream& file, std::uint64_t fileSize, const NameRow& row) {
    ImagePixels image;
    image.block = readImageBlockAt(file, fileSize, row.offset, PaletteUse::WholeField);
    // These two faults leave the header unfilled, so its name means nothing. After any other fault
    // the header was decoded and can be compared.
    const bool headerRead = image.block.fault != BlockFault::InsideHead &&
                            image.block.fault != BlockFault::HeaderPastEnd;
    // Compared before the block's own fault is considered, so a different block at this offset is
    // reported as Changed even when it is damaged too.
    if (headerRead && nameView(image.block.header.name) != nameView(row.name)) {
        image.fault = AccessFault::Changed;
        return image;
    }
    if (!image.block.usable())
        return image;
    // The block checks have already held this count against the file size, so a damaged header
    // cannot ask for more memory than the file has bytes.
    image.pixels.resize(image.block.header.pixelCount);
    // The file may have shrunk since its length was taken.
    if (!file.readAt(static_cast<std::uint64_t>(row.offset) + ImageHeader::kSize, image.pixels)) {
        image.block.fault = BlockFault::PixelsPastEnd;
        // A failed read leaves no partly filled buffer behind.
        image.pixels.clear();
    }
    return image;
}

std::string blockFaultText(BlockFault fault) {
    switch (fault) {
    case BlockFault::None:
        return {};
    case BlockFault::InsideHead:
        return "no image block";
    case BlockFault::HeaderPastEnd:
        return "header past the end of the file";
    case BlockFault::PixelCountNotArea:
        return "pixel count is not width x height";
    case BlockFault::NoSuchPalette:
        return "no such palette";
    case BlockFault::PixelsPastEnd:
        return "pixels past the end of the file";
    case BlockFault::PaddingTooLarge:
        return "row padding too large";
    }
    return "damaged";
}

CheckedGroups checkedAnimationGroups(const Manifest& manifest,
                                     const std::vector<std::string>& imageNames,
                                     std::string_view onlyGroup) {
    CheckedGroups checked;
    std::unordered_set<std::string> present;
    // Archive names carry no extension while the manifest's do, so "WALK3" is entered as
    // "WALK3.BMP". Both sides are folded the same way before they are compared.
    for (const std::string& name : imageNames)
        present.insert(foldedName(name + ".BMP"));
    for (const ManifestImage& image : manifest.images) {
        if (image.group.empty() || (!onlyGroup.empty() && image.group != onlyGroup))
            continue;
        if (!present.contains(foldedName(image.bitmap))) {
            // The first missing frame ends the check, with the groups still empty.
            checked.missingGroup = image.group;
            checked.missingBitmap = image.bitmap;
            return checked;
        }
    }
    // The group filter narrows only the check above; the groups are built from the whole manifest.
    checked.groups = animationGroups(manifest, imageNames);
    return checked;
}

std::vector<std::string> archiveImageNames(const Archive& archive) {
    std::vector<std::string> names;
    names.reserve(archive.imageCount);
    // The images are the first imageCount entries of the rows, so the index serves both.
    for (std::size_t row = 0; row < archive.imageCount; ++row)
        names.push_back(nameText(archive.rows[row].name));
    return names;
}

} // namespace pixva
