// SPDX-License-Identifier: GPL-3.0-or-later
// Export bitmap: one image of a resource written back as an uncompressed 8-bit bitmap.

#include "resource/file_name_case.hpp"
#include "resource/file_stream.hpp"
#include "resource/image_block.hpp"
#include "resource/indexed_png.hpp"
#include "resource/palette_file.hpp"
#include "resource/resource_store.hpp"

#include <array>
#include <filesystem>
#include <limits>
#include <vector>

namespace pixva {

namespace {
constexpr std::uint32_t kInfoHeaderSize = 40;

bool isSameFile(const std::string& a, const std::string& b) {
    const auto identity = fileIdentity(a);
    return identity && identity == fileIdentity(b);
}

BmpHeader exportHeader(const ImageHeader& image) {
    BmpHeader h;
    h.bfType = kBitmapSignature;
    h.bfSize = (static_cast<std::uint32_t>(image.width) + image.rowPadding) * image.height +
               kExportPixelOffset;
    h.bfOffBits = kExportPixelOffset;
    h.biSize = kInfoHeaderSize;
    h.biWidth = image.width;
    h.biHeight = image.height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    return h; // every other field is 0
}

std::array<std::uint8_t, 1024> exportColourTable(const Palette& palette) {
    std::array<std::uint8_t, 1024> table{};
    for (std::size_t i = 0; i < 256; ++i) {
        table[4 * i + 0] = toEightBit(palette[3 * i + 2]);
        table[4 * i + 1] = toEightBit(palette[3 * i + 1]);
        table[4 * i + 2] = toEightBit(palette[3 * i + 0]);
    }
    return table;
}

/// The rows bottom first, each padded with zeros; false on a short read or a failed write.
bool copyRows(FileStream& resource, std::uint32_t offset, const ImageHeader& image,
              FileStream& bitmap) {
    const std::uint64_t base = static_cast<std::uint64_t>(offset) + ImageHeader::kSize;
    std::vector<std::uint8_t> row(image.width);
    const std::vector<std::uint8_t> padding(image.rowPadding, 0);
    for (std::uint32_t r = image.height; r-- > 0;) {
        if (!resource.seek(base + static_cast<std::uint64_t>(r) * image.width) ||
            !resource.read(row) || !bitmap.write(row) || !bitmap.write(padding))
            return false;
    }
    return true;
}
} // namespace

bool ResourceStore::exportBitmap(const std::string& fileName, std::uint32_t offset) {
    return exportImage(fileName, offset, {}) == ExportResult::Written;
}

ExportResult ResourceStore::exportImage(const std::string& fileName, std::uint32_t offset,
                                        const ExportChoices& choices) {
    const std::string resourcePath = resolveExistingFile(fileName);
    FileStream resource(resourcePath, "rb");
    if (!resource)
        return ExportResult::Failed;
    const std::optional<ImageHeader> header = readImageBlockHeader(resource, offset);
    if (!header)
        return ExportResult::Failed; // an empty or damaged row never becomes a bitmap
    imageHeader = *header;
    const std::uint64_t length =
        (static_cast<std::uint64_t>(imageHeader.width) + imageHeader.rowPadding) *
            imageHeader.height +
        kExportPixelOffset;
    if (!choices.png && length > std::numeric_limits<std::uint32_t>::max())
        return ExportResult::Failed; // bfSize could not state the file's length

    const std::string imageName = nameText(imageHeader.name);
    if (!isPlainName(imageName))
        return ExportResult::Failed;
    const std::string leaf = choices.png ? imageName + ".png" : bitmapFileName(imageName);
    // An existing file of the name in another letter case is the one replaced, as DOS would:
    // a second bitmap beside it would enter the next build as a second image of that name.
    const std::string target =
        resolveExistingFile(choices.directory.empty() ? leaf : choices.directory + "/" + leaf);
    // Any entry of the name counts, a symbolic link too, dangling or not.
    std::error_code error;
    if (choices.keepExisting && std::filesystem::symlink_status(target, error).type() !=
                                    std::filesystem::file_type::not_found)
        return ExportResult::Exists;
    if (isWriteProtected(target) || isSameFile(target, resourcePath))
        return ExportResult::Failed; // the resource itself is never replaced by one of its images
    ReplacingFile file(target);
    if (!file.isOpen())
        return ExportResult::Failed;

    FileStream& out = file.stream();
    const Palette& palette = paletteBank[imageHeader.paletteNumber];
    if (choices.png) {
        std::vector<std::uint8_t> pixels(imageHeader.pixelCount);
        const std::array<Rgb8, 256> colours = widenPalette(palette);
        if (!resource.seek(static_cast<std::uint64_t>(offset) + ImageHeader::kSize) ||
            !resource.read(pixels))
            return ExportResult::Failed;
        const std::vector<std::uint8_t> png =
            encodeIndexedPng(imageHeader.width, imageHeader.height, pixels, colours);
        if (png.empty() || !out.write(png) || !file.commit())
            return ExportResult::Failed;
    } else if (!out.write(exportHeader(imageHeader).encode()) ||
               !out.write(exportColourTable(palette)) ||
               !copyRows(resource, offset, imageHeader, out) || !file.commit()) {
        return ExportResult::Failed; // the temporary goes, an earlier export of the name stays
    }
    // Announced only once the file is on the disk under its name.
    feedback_.showMessage(MessageCode::Exported, target);
    return ExportResult::Written;
}

} // namespace pixva
