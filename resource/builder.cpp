// SPDX-License-Identifier: GPL-3.0-or-later
// Building a resource: a first pass plans every block from the bitmap headers, the head is
// written in one go, a second pass appends the blocks. The file replaces its target only when
// it is complete, so a failed build leaves an existing file of that name as it was.

#include "resource/builder.hpp"

#include "platform/files/file_lock.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/bitmap_list.hpp"
#include "resource/bitmap_pixels.hpp"
#include "resource/colour_table.hpp"
#include "resource/error_log.hpp"
#include "resource/file_name_case.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

namespace pixva {

namespace {
constexpr std::size_t kImageNameLength = 8;

// 4000 blocks of the largest size end below 4 GiB, so every offset fits the 32-bit field.
static_assert(kHeadSize + kDirectoryRows * (ImageHeader::kSize + std::uint64_t{kHiResLimits.width} *
                                                                     kHiResLimits.height) <=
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

/// First pass, inside the scan: each bitmap the scan takes gets its row, its block's offset and
/// its palette from what the scan read, so no file is opened twice before its pixels are
/// copied. A bitmap whose colour table is cut short is dropped and the rows after it move up,
/// so the directory only names blocks the second pass can write.
std::vector<PlannedImage> collectBitmaps(const BuildRequest& request, const BitmapList& bitmaps,
                                         const std::string& excludedName, Progress& progress,
                                         BuildReport& report) {
    const bool sorted = request.options.sortByName == 1;
    progress.stage(sorted ? Stage::Sorting : Stage::Checking, {});
    std::vector<PlannedImage> planned;
    std::vector<std::string> cutShort;
    std::vector<std::string> misfitFiles;
    std::vector<Palette> distinct;
    Archive& archive = report.archive;
    std::uint32_t runningOffset = kHeadSize;
    const ScanRules rules{sizeLimitsFor(request.options.hiRes), sorted, request.folder};
    ScanReport scanned = bitmaps.scan(rules, excludedName, [&](const TakenBitmap& bitmap) {
        // Every bitmap taken is announced, also one that is dropped below.
        progress.stage(Stage::ReadingHeader, bitmap.fileName);
        if (!bitmap.colourTableComplete) {
            cutShort.push_back(bitmap.fileName);
            return;
        }
        const BmpHeader& header = bitmap.header;
        const std::size_t row = planned.size();
        archive.rows[row].name = makeName(imageNameOf(bitmap.fileName));
        archive.rows[row].offset = runningOffset;
        runningOffset +=
            static_cast<std::uint32_t>(ImageHeader::kSize) + header.biWidth * bitmapHeight(header);
        std::uint16_t paletteNumber = 0;
        if (!request.matchPalettes) {
            if (row < kPaletteCount)
                archive.palettes[row] = bitmap.palette;
        } else if (const auto slot = matchedSlot(distinct, bitmap.palette)) {
            paletteNumber = *slot;
            archive.palettes[*slot] = bitmap.palette;
        } else {
            report.paletteMisfits.push_back(nameText(archive.rows[row].name));
            misfitFiles.push_back(bitmap.fileName);
        }
        planned.push_back({bitmap.fileName, header, paletteNumber});
    });
    const bool logged = request.options.logFile != 0;
    if (logged)
        logScan(request.folder, scanned);
    report.refused = std::move(scanned.refused);
    report.pastLimit = std::move(scanned.pastLimit);
    // Named after the scan's own refusals, in the order of the table.
    for (std::string& fileName : cutShort) {
        const std::vector<BitmapFault> faults{{BitmapFaultKind::ColourTableCut}};
        if (logged)
            appendLogEntry(request.folder, fileName, faults);
        report.refused.push_back({std::move(fileName), faults});
    }
    if (logged)
        for (const std::string& fileName : misfitFiles)
            appendPaletteMisfitEntry(request.folder, fileName);
    return planned;
}

bool writeHead(const Archive& archive, FileStream& out) {
    std::vector<std::uint8_t> head;
    head.reserve(kHeadSize);
    ResourceHeader resourceHeader;
    std::copy(kIdentification.begin(), kIdentification.end(),
              resourceHeader.identification.begin());
    resourceHeader.hiRes = archive.hiRes;
    resourceHeader.imageCount = archive.imageCount;
    const auto headerBytes = resourceHeader.encode();
    head.insert(head.end(), headerBytes.begin(), headerBytes.end());
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        DirectoryEntry entry;
        entry.recordNumber = static_cast<std::uint16_t>(row + 1);
        entry.name = archive.rows[row].name;
        entry.offset = archive.rows[row].offset;
        const auto entryBytes = entry.encode();
        head.insert(head.end(), entryBytes.begin(), entryBytes.end());
    }
    for (const Palette& palette : archive.palettes)
        head.insert(head.end(), palette.begin(), palette.end());
    return out.write(head);
}

/// The fixed buffers of the second pass: the memory a build needs does not depend on the size
/// or number of the images. The blocks collect in `out` and go to the resource about a
/// mebibyte at a time, across images, so the writes stay few at any size.
struct BlockBuffers {
    static constexpr std::size_t kOutBytes = 1024 * 1024;
    // The header and colour table of an ordinary bitmap, read in the same call as its pixels.
    static constexpr std::size_t kLeadBytes = 4096;
    // The largest picture fits, so the rows of every bitmap are read straight into place.
    static_assert(kOutBytes >= std::size_t{kHiResLimits.width} * kHiResLimits.height);
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kOutBytes);
    std::size_t pending = 0; // bytes of out not yet written
    std::array<std::uint8_t, kLeadBytes> lead{};
    std::array<std::uint8_t, 3> padding{}; // where the row padding is read to, and dropped
    std::vector<std::span<std::uint8_t>> parts;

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

/// Whether the bitmap's file begins with the header the first pass planned from.
bool startsWithHeader(std::span<const std::uint8_t> fileStart, const BmpHeader& planned) {
    const auto header = decodeBitmapHeader(fileStart);
    return header && sameHeader(*header, planned);
}

/// Appends the bitmap's rows top row first and without their padding. One scattered read puts
/// each file row where its picture row goes in `out` (bottom-up rows from the last to the
/// first), the padding aside, and takes the header along when it lies just before the rows.
/// False when the file no longer holds the header the first pass planned from, or ends early.
bool copyRowsTopDown(FileStream& bitmap, const BmpHeader& planned, BlockBuffers& buffers,
                     FileStream& out) {
    const std::uint64_t width = planned.biWidth;
    const std::uint64_t height = bitmapHeight(planned);
    const auto pixelBytes = static_cast<std::size_t>(width * height);
    // Acceptable sizes stay within 1024 x 768, which out holds whole.
    if (pixelBytes > buffers.out.size() || !buffers.makeRoom(pixelBytes, out))
        return false;
    std::uint8_t* const block = buffers.out.data() + buffers.pending;
    const std::span<std::uint8_t> header(buffers.lead.data(), BmpHeader::kSize);
    const bool hasPixels = pixelBytes > 0;
    // Rows that begin after the header and within the lead buffer are read with it.
    const bool leadAlong = hasPixels && planned.bfOffBits >= BmpHeader::kSize &&
                           planned.bfOffBits <= buffers.lead.size();
    auto& parts = buffers.parts;
    parts.clear();
    if (leadAlong)
        parts.emplace_back(buffers.lead.data(), planned.bfOffBits);
    const std::size_t padding = bitmapRowPadding(planned);
    const bool topDown = isTopDown(planned);
    for (std::uint64_t fileRow = 0; hasPixels && fileRow < height; ++fileRow) {
        const std::uint64_t pictureRow = topDown ? fileRow : height - 1 - fileRow;
        parts.emplace_back(block + pictureRow * width, static_cast<std::size_t>(width));
        // The last row needs no padding in the file.
        if (padding > 0 && fileRow + 1 < height)
            parts.emplace_back(buffers.padding.data(), padding);
    }
    std::uint64_t wanted = 0;
    for (const auto& part : parts)
        wanted += part.size();
    if (leadAlong) {
        if (bitmap.readSomeAt(0, parts) != wanted)
            return false;
    } else if (!bitmap.readAt(0, header) ||
               (hasPixels && bitmap.readSomeAt(planned.bfOffBits, parts) != wanted)) {
        return false;
    }
    if (!startsWithHeader(header, planned))
        return false;
    buffers.pending += pixelBytes;
    return true;
}

/// Appends the picture of RLE8 runs, top row first; false when the file no longer holds the
/// planned header or the runs no longer decode.
bool copyRle8Pixels(FileStream& bitmap, const BmpHeader& planned, BlockBuffers& buffers,
                    FileStream& out) {
    const std::span<std::uint8_t> header(buffers.lead.data(), BmpHeader::kSize);
    if (!bitmap.readAt(0, header) || !startsWithHeader(header, planned))
        return false;
    std::vector<std::uint8_t> pixels;
    return decodeRle8(bitmap, planned, pixels) == PixelFault::None && buffers.append(pixels, out);
}

/// Second pass: one block per planned bitmap. False
/// when a bitmap cannot be read as the first pass found it, or the resource cannot be written.
bool writeImageBlocks(const BuildRequest& request, const Archive& archive,
                      const std::vector<PlannedImage>& planned, Progress& progress,
                      FileStream& out) {
    const std::string& folder = request.folder;
    BlockBuffers buffers;
    for (std::size_t k = 0; k < planned.size(); ++k) {
        const PlannedImage& image = planned[k];
        FileStream file(inFolder(folder, image.fileName), "rb");
        if (!file)
            return false;
        progress.stage(Stage::ReadingImages, image.fileName);
        // The block's size and the offsets after it were planned from this header; the copy
        // fails unless the file still begins with it.
        const BmpHeader& header = image.header;
        ImageHeader block;
        block.name = archive.rows[k].name;
        block.paletteNumber = image.paletteNumber;
        const std::uint32_t height = bitmapHeight(header);
        block.pixelCount = header.biWidth * height;
        block.width = static_cast<std::uint16_t>(header.biWidth);
        block.height = static_cast<std::uint16_t>(height);
        const std::string bareName = image.fileName.substr(image.fileName.rfind('/') + 1);
        const auto given = request.hotspots.find(foldedName(bareName));
        const Hotspot hotspot = given != request.hotspots.end()
                                    ? given->second
                                    : defaultHotspot(block.width, block.height);
        block.centerX = hotspot.x;
        block.centerY = hotspot.y;
        block.rowPadding = bitmapRowPadding(header);
        if (!buffers.append(block.encode(), out))
            return false;

        const bool copied = header.biCompression == kRle8
                                ? copyRle8Pixels(file, header, buffers, out)
                                : copyRowsTopDown(file, header, buffers, out);
        if (!copied)
            return false;
    }
    return buffers.flush(out);
}
} // namespace

BuildReport build(const BuildRequest& request, const BitmapList& bitmaps, Progress& progress) {
    BuildReport report;
    // Nothing was replaced: nothing is held, and no archive describes a file that does not exist.
    const auto notReplaced = [&](BuildOutcome outcome) {
        report.outcome = outcome;
        report.archive = Archive{};
        report.archive.palettes = request.palettes;
        return report;
    };
    // A file whose name differs only in letter case is the one replaced, as on a DOS disk.
    const std::string fileName = resolveExistingFile(request.target);
    ReplacingFile target(fileName);
    if (!target.isOpen())
        return notReplaced(BuildOutcome::TargetNotWritable);
    Archive& archive = report.archive;
    archive.palettes = request.palettes;
    archive.hiRes = request.options.hiRes;
    const std::vector<PlannedImage> planned =
        collectBitmaps(request, bitmaps, fileName, progress, report);
    archive.imageCount = static_cast<std::uint16_t>(planned.size());
    if (request.keepTargetWhenRefused && (report.leftOut() > 0 || !report.paletteMisfits.empty()))
        return notReplaced(BuildOutcome::KeptRefused);
    if (planned.empty() && request.keepTargetWhenEmpty)
        return notReplaced(BuildOutcome::KeptEmpty);
    if (!writeHead(archive, target.stream()) ||
        !writeImageBlocks(request, archive, planned, progress, target.stream()))
        return notReplaced(BuildOutcome::WriteFailed);
    // The file replaced stays locked from before the rename until the new one is in place.
    const FileStream replaced = openForUpdate(fileName);
    const FileLock lock = replaced ? FileLock(replaced, LockKind::Write) : FileLock();
    if (lock.state() == LockState::Busy)
        return notReplaced(BuildOutcome::Busy);
    if (!target.commit())
        return notReplaced(BuildOutcome::WriteFailed);
    report.outcome = BuildOutcome::Replaced;
    archive.path = fileName;
    archive.stamp = pathStamp(fileName);
    for (const PlannedImage& image : planned)
        report.packed.push_back(image.fileName);
    return report;
}

} // namespace pixva
