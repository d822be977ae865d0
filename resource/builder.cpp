// SPDX-License-Identifier: GPL-3.0-or-later
// Building a resource: a first pass plans every block from the bitmap headers, the head is
// written in one go, a second pass appends the blocks. The file replaces its target only when
// it is complete, so a failed build leaves an existing file of that name as it was.

#include "resource/resource_store.hpp"

#include "resource/bitmap_list.hpp"
#include "resource/bitmap_pixels.hpp"
#include "resource/colour_table.hpp"
#include "resource/file_name_case.hpp"
#include "resource/file_stream.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace pixva {

namespace {
constexpr std::size_t kImageNameLength = 8;
// Why the first pass drops a bitmap the scan took (CP437 log lines).
constexpr std::string_view kGoneSinceScan = "Datei ist nicht mehr lesbar!";
constexpr std::string_view kChangedSinceScan = "Datei wurde nach der Pr\x81"
                                               "fung ge\x84ndert!";
constexpr std::string_view kColourTableCut = "Farbtabelle ist unvollst\x84ndig!";

// 4000 blocks of 1024 x 768 pixels end below 4 GiB, so every offset fits the 32-bit field.
static_assert(kHeadSize + kDirectoryRows * (ImageHeader::kSize + 1024ull * 768ull) <=
              0xFFFFFFFFull);

/// A bitmap the first pass took, with the header the second pass must find again.
struct PlannedImage {
    std::string fileName;
    BmpHeader header;
    std::uint16_t paletteNumber = 0;
};

/// The bank slot for a bitmap's palette when palettes are matched: the slot already holding it,
/// else the next free one of the ten; nothing when all ten hold other palettes.
std::optional<std::uint16_t> matchedSlot(std::vector<Palette>& distinct, const Palette& palette) {
    const auto found = std::find(distinct.begin(), distinct.end(), palette);
    if (found != distinct.end())
        return static_cast<std::uint16_t>(found - distinct.begin());
    if (distinct.size() == kPaletteCount)
        return std::nullopt;
    distinct.push_back(palette);
    return static_cast<std::uint16_t>(distinct.size() - 1);
}

/// The characters of a file name before its first dot, at most 8.
std::string imageNameOf(const std::string& fileName) {
    return fileName.substr(0, std::min(fileName.find('.'), kImageNameLength));
}

bool sameHeader(const BmpHeader& a, const BmpHeader& b) {
    return a.encode() == b.encode();
}

/// The header of an open bitmap the build can take: acceptable under the size limits, and the
/// file holding every pixel. Both passes ask, as the file may change between them.
std::optional<BmpHeader> readBuildableHeader(const ResourceStore& store, FileStream& file) {
    const auto header = readBitmapHeader(file);
    if (!header || !isAcceptableBitmap(*header, store.maxWidth(), store.maxHeight()) ||
        checkBitmapPixels(file, *header) != PixelFault::None)
        return std::nullopt;
    return header;
}

/// First pass: scans, then re-reads each accepted bitmap's header and colour table. A bitmap
/// that cannot be read again, no longer passes, or is too short for its pixels is dropped, and
/// the rows after it move up, so the directory only names blocks the second pass can write.
std::vector<PlannedImage> collectBitmaps(ResourceStore& store, BitmapList& bitmaps,
                                         const std::string& excludedName) {
    store.feedback().showMessage(
        store.options().sortByName == 1 ? MessageCode::Sorting : MessageCode::Checking, {});
    const std::uint16_t scanned = bitmaps.scan(store, excludedName);
    std::vector<PlannedImage> planned;
    planned.reserve(scanned);
    std::vector<Palette> distinct;
    store.paletteMisfits.clear();
    std::uint32_t runningOffset = kHeadSize;
    for (std::size_t i = 0; i < scanned; ++i) {
        const std::string fileName = bitmaps.fileName(i);
        FileStream file(fileName, "rb");
        if (!file) {
            store.logRejectedFile(fileName, kGoneSinceScan);
            continue;
        }
        // Every bitmap that opens is announced, also one that is dropped below.
        store.feedback().showMessage(MessageCode::ReadingHeader, fileName);
        const auto header = readBuildableHeader(store, file);
        if (!header) {
            store.logRejectedFile(fileName, kChangedSinceScan);
            continue;
        }
        Palette palette{};
        if (!readBitmapColourTable(file, *header, palette)) {
            store.logRejectedFile(fileName, kColourTableCut);
            continue;
        }
        const std::size_t row = planned.size();
        store.names()[row].name = makeName(imageNameOf(fileName));
        store.names()[row].offset = runningOffset;
        runningOffset += static_cast<std::uint32_t>(ImageHeader::kSize) +
                         header->biWidth * bitmapHeight(*header);
        std::uint16_t paletteNumber = 0;
        if (!store.matchPalettes) {
            if (row < kPaletteCount)
                store.paletteBank[row] = palette;
        } else if (const auto slot = matchedSlot(distinct, palette)) {
            paletteNumber = *slot;
            store.paletteBank[*slot] = palette;
        } else {
            store.paletteMisfits.push_back(nameText(store.names()[row].name));
        }
        planned.push_back({fileName, *header, paletteNumber});
    }
    return planned;
}

bool writeHead(ResourceStore& store, FileStream& out, std::uint16_t count) {
    std::vector<std::uint8_t> head;
    head.reserve(kHeadSize);
    ResourceHeader resourceHeader;
    std::copy(kIdentification.begin(), kIdentification.end(),
              resourceHeader.identification.begin());
    resourceHeader.hiRes = store.options().hiRes;
    resourceHeader.imageCount = count;
    const auto headerBytes = resourceHeader.encode();
    head.insert(head.end(), headerBytes.begin(), headerBytes.end());
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        DirectoryEntry entry;
        entry.recordNumber = static_cast<std::uint16_t>(row + 1);
        entry.name = store.names()[row].name;
        entry.offset = store.names()[row].offset;
        const auto entryBytes = entry.encode();
        head.insert(head.end(), entryBytes.begin(), entryBytes.end());
    }
    for (const Palette& palette : store.paletteBank)
        head.insert(head.end(), palette.begin(), palette.end());
    return out.write(head);
}

/// Two fixed buffers through which the pixels pass: the memory a build needs does not depend on
/// the size or number of the images. The blocks collect in the larger one and go to the
/// resource about a mebibyte at a time, across images, so the writes stay few at any size.
struct RowBuffers {
    static constexpr std::size_t kBytes = 256 * 1024;
    static constexpr std::size_t kOutBytes = 1024 * 1024;
    std::vector<std::uint8_t> in = std::vector<std::uint8_t>(kBytes);
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kOutBytes);
    std::size_t pending = 0; // bytes of out not yet written

    /// Room for `bytes` more in out, writing what it holds first when they would not fit.
    bool makeRoom(std::size_t bytes, FileStream& resource) {
        if (pending + bytes <= out.size())
            return true;
        return flush(resource);
    }
    bool flush(FileStream& resource) {
        const bool written = resource.write(std::span<const std::uint8_t>(out.data(), pending));
        pending = 0;
        return written;
    }
    bool append(std::span<const std::uint8_t> bytes, FileStream& resource) {
        if (bytes.size() > out.size())
            return flush(resource) && resource.write(bytes);
        if (!makeRoom(bytes.size(), resource))
            return false;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(pending));
        pending += bytes.size();
        return true;
    }
};

/// Appends the bitmap's rows top row first and without their padding. Bottom-up rows are taken
/// from the last in the file to the first, top-down ones in file order, as many whole rows per
/// read as fit a buffer, so a picture of small rows costs a few reads rather than one seek and
/// read per row.
bool copyRowsTopDown(FileStream& bitmap, const BmpHeader& header, RowBuffers& buffers,
                     FileStream& out) {
    const std::uint64_t width = header.biWidth;
    if (width == 0)
        return true; // no pixels, and a stride of 0 would divide by zero below
    const std::uint64_t stride = bitmapRowStride(header);
    const std::uint64_t rowsPerRead = std::max<std::uint64_t>(1, RowBuffers::kBytes / stride);
    // Width is at most 1024, so one row always fits.
    static_assert(RowBuffers::kBytes >= 1024 && RowBuffers::kOutBytes >= RowBuffers::kBytes);
    const std::uint64_t height = bitmapHeight(header);
    const bool topDown = isTopDown(header);
    for (std::uint64_t done = 0; done < height;) {
        const std::uint64_t rows = std::min(rowsPerRead, height - done);
        // File rows [first, first + rows) hold the next picture rows.
        const std::uint64_t first = topDown ? done : height - done - rows;
        const auto span = static_cast<std::size_t>((rows - 1) * stride + width);
        if (!bitmap.seek(header.bfOffBits + first * stride) ||
            !bitmap.read(std::span(buffers.in.data(), span)))
            return false;
        const auto bytes = static_cast<std::size_t>(rows * width);
        if (!buffers.makeRoom(bytes, out))
            return false;
        for (std::uint64_t k = 0; k < rows; ++k) {
            const std::uint64_t r = topDown ? k : rows - 1 - k;
            std::copy_n(buffers.in.begin() + static_cast<std::ptrdiff_t>(r * stride), width,
                        buffers.out.begin() + static_cast<std::ptrdiff_t>(buffers.pending));
            buffers.pending += width;
        }
        done += rows;
    }
    return true;
}

/// Appends the picture of RLE8 runs, top row first; false when the runs no longer decode.
bool copyRle8Pixels(FileStream& bitmap, const BmpHeader& header, RowBuffers& buffers,
                    FileStream& out) {
    std::vector<std::uint8_t> pixels;
    return decodeRle8(bitmap, header, pixels) == PixelFault::None && buffers.append(pixels, out);
}

/// Second pass: one block per planned bitmap. False
/// when a bitmap cannot be read as the first pass found it, or the resource cannot be written.
bool writeImageBlocks(ResourceStore& store, const std::vector<PlannedImage>& planned,
                      FileStream& out) {
    RowBuffers buffers;
    for (std::size_t k = 0; k < planned.size(); ++k) {
        const PlannedImage& image = planned[k];
        FileStream file(image.fileName, "rb");
        if (!file)
            return false;
        store.feedback().showMessage(MessageCode::ReadingImages, image.fileName);
        // The block's size and the offsets after it were planned from the first pass's header.
        const auto header = readBuildableHeader(store, file);
        if (!header || !sameHeader(*header, image.header))
            return false;

        ImageHeader& block = store.imageHeader;
        block = ImageHeader{};
        block.name = store.names()[k].name;
        block.paletteNumber = image.paletteNumber;
        const std::uint32_t height = bitmapHeight(*header);
        block.pixelCount = header->biWidth * height;
        block.width = static_cast<std::uint16_t>(header->biWidth);
        block.height = static_cast<std::uint16_t>(height);
        block.centerX = static_cast<std::uint16_t>(header->biWidth / 2);
        block.centerY = static_cast<std::uint16_t>(height / 2);
        block.rowPadding = bitmapRowPadding(*header);
        if (!buffers.append(block.encode(), out))
            return false;

        const bool copied = header->biCompression == kRle8
                                ? copyRle8Pixels(file, *header, buffers, out)
                                : copyRowsTopDown(file, *header, buffers, out);
        if (!copied)
            return false;
    }
    return buffers.flush(out);
}
} // namespace

std::uint16_t ResourceStore::buildResource(const std::string& typedName) {
    lastBuild = BuildOutcome{};
    // A file whose name differs only in letter case is the one replaced, as on a DOS disk.
    const std::string fileName = resolveExistingFile(typedName);
    ReplacingFile target(fileName);
    if (!target.isOpen()) {
        feedback_.failureBeep();
        return 0;
    }
    const PaletteBank previousPalettes = paletteBank;
    const std::vector<PlannedImage> planned = collectBitmaps(*this, bitmaps_, fileName);
    const auto count = static_cast<std::uint16_t>(planned.size());
    const bool unwanted =
        (count == 0 && keepTargetWhenEmpty) ||
        (keepTargetWhenRefused && (!lastBuild.refused.empty() || !lastBuild.pastLimit.empty()));
    if (unwanted) {
        // Not written at all: the target, the directory and the palettes stay as they were.
        blankRows(names_, count);
        paletteBank = previousPalettes;
        return 0;
    }
    const bool complete = writeHead(*this, target.stream(), count) &&
                          writeImageBlocks(*this, planned, target.stream()) && target.commit();
    if (!complete) {
        // Nothing was replaced: the directory and palettes must not describe a file that
        // does not exist.
        blankRows(names_, count);
        paletteBank = previousPalettes;
        lastBuild.writeFailed = true;
        feedback_.failureBeep();
        return 0;
    }
    lastBuild.replaced = true;
    for (const PlannedImage& image : planned)
        lastBuild.packed.push_back(image.fileName);
    return count;
}

} // namespace pixva
