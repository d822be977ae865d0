// SPDX-License-Identifier: GPL-3.0-or-later
// Export bitmap: one image of a resource written back as an uncompressed 8-bit bitmap, or as an
// indexed PNG.

#include "resource/bitmap_export.hpp"

#include "resource/bitmap_check.hpp"
#include "resource/image_block.hpp"
#include "resource/indexed_png.hpp"
#include "resource/palette_file.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>

namespace pixva {

namespace {
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::size_t kMaxReadAhead = std::size_t{kHiResLimits.width} * kHiResLimits.height;
static_assert(kExportPixelOffset == BmpHeader::kSize + 1024);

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

void putColourTable(const Palette& palette, std::uint8_t* table) {
    for (std::size_t i = 0; i < 256; ++i) {
        table[4 * i + 0] = toEightBit(palette[3 * i + 2]);
        table[4 * i + 1] = toEightBit(palette[3 * i + 1]);
        table[4 * i + 2] = toEightBit(palette[3 * i + 0]);
        table[4 * i + 3] = 0;
    }
}

std::array<std::uint8_t, ImageHeader::kSize> headerBytes(std::span<const std::uint8_t> read) {
    std::array<std::uint8_t, ImageHeader::kSize> bytes{};
    std::copy_n(read.begin(), bytes.size(), bytes.begin());
    return bytes;
}

std::uint64_t pixelsAt(std::uint32_t offset) {
    return static_cast<std::uint64_t>(offset) + ImageHeader::kSize;
}

/// The whole bitmap file. The block's rows, top row first, go behind the rows' area (where
/// `have` of their bytes, read with the header, already are from `file[at]` on) and are moved
/// into it bottom row first, each followed by its padding.
bool assembleBitmap(FileStream& resource, std::uint32_t offset, const ImageHeader& image,
                    const Palette& palette, std::vector<std::uint8_t>& file, std::size_t at,
                    std::size_t have) {
    const std::size_t width = image.width;
    const std::size_t stride = width + image.rowPadding;
    const std::size_t rowsBytes = stride * image.height;
    const std::size_t pixels = width * image.height;
    // Behind the rows' area, so no pixel is overwritten before it has been moved.
    const std::size_t sourceAt = kExportPixelOffset + rowsBytes;
    have = std::min(have, pixels);
    file.resize(std::max(file.size(), std::max(sourceAt, at) + pixels));
    std::uint8_t* source = file.data() + sourceAt;
    std::memmove(source, file.data() + at, have);
    if (have < pixels &&
        !resource.readAt(pixelsAt(offset) + have, std::span(source + have, pixels - have)))
        return false;
    const auto header = exportHeader(image).encode();
    std::copy(header.begin(), header.end(), file.begin());
    putColourTable(palette, file.data() + BmpHeader::kSize);
    for (std::size_t r = 0; r < image.height; ++r) {
        std::uint8_t* row = file.data() + kExportPixelOffset + (image.height - 1 - r) * stride;
        std::memmove(row, source + r * width, width);
        std::fill_n(row + width, image.rowPadding, std::uint8_t{0});
    }
    file.resize(kExportPixelOffset + rowsBytes);
    return true;
}

bool assemblePng(FileStream& resource, std::uint32_t offset, const ImageHeader& image,
                 const Palette& palette, std::optional<std::uint8_t> transparent,
                 std::vector<std::uint8_t>& file, std::size_t at, std::size_t have) {
    std::vector<std::uint8_t> pixels(image.pixelCount);
    have = std::min(have, pixels.size());
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), have, pixels.begin());
    if (have < pixels.size() &&
        !resource.readAt(pixelsAt(offset) + have, std::span(pixels).subspan(have)))
        return false;
    file = encodeIndexedPng(image.width, image.height, pixels, widenPalette(palette), transparent);
    return !file.empty();
}
} // namespace

BitmapExporter::BitmapExporter(const Archive& archive, ExportChoices choices)
    : archive_(archive), choices_(std::move(choices)),
      opened_(openHeldArchive(archive_, Access::ReadMany)),
      // The names come from the archive: a link planted at one is replaced, never written through.
      batch_(TemporaryName::NoneWhereOffered, kReplacingBatchBound, LinkAtTarget::Replace) {
    if (opened_.fault == AccessFault::None) {
        resourceSize_ = resource_.size();
        resourceIdentity_ = fileIdentity(archive_.path);
    }
}

BitmapExporter::~BitmapExporter() {
    finish();
}

void BitmapExporter::report(Reported reported, ExportResult result, std::string written) {
    outcomes_.push_back({std::move(reported), std::move(written), result});
    settle();
}

void BitmapExporter::settle() {
    // In the order of the images, whenever the batch finished them.
    while (!outcomes_.empty() && outcomes_.front().result) {
        const Outcome outcome = std::move(outcomes_.front());
        outcomes_.pop_front();
        ++firstOutcome_;
        // A written file is reported only once it is on the disk under its name.
        if (outcome.reported)
            outcome.reported(ExportOutcome{*outcome.result, outcome.written});
    }
}

void BitmapExporter::exportImage(const NameRow& row, Reported reported) {
    const auto failed = [&] { report(std::move(reported), ExportResult::Failed); };
    const auto changed = [&] { report(std::move(reported), ExportResult::Changed); };
    if (opened_.fault == AccessFault::Changed)
        return changed();
    if (opened_.fault == AccessFault::Busy)
        return report(std::move(reported), ExportResult::Busy);
    if (opened_.fault != AccessFault::None)
        return failed();
    const std::uint32_t offset = row.offset;
    // One image per name: a name met before, or a second row of one block, writes nothing.
    if (offset >= kHeadSize && (!exportedOffsets_.insert(offset).second ||
                                !exportedNames_.emplace(nameView(row.name)).second))
        return report(std::move(reported), ExportResult::Duplicate);
    // One read for the header and as many pixels as the image before had, as the images of a
    // resource are mostly of one size; the pixels land where that image's rows began.
    const std::size_t landAt = kExportPixelOffset + readAheadRows_;
    const std::uint64_t inFile = offset < resourceSize_ ? resourceSize_ - offset : 0;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(ImageHeader::kSize + readAhead_, inFile));
    file_.resize(std::max(file_.size(), landAt + readAhead_));
    const auto read = std::span(file_).subspan(landAt - ImageHeader::kSize, wanted);
    const std::size_t got = offset < kHeadSize ? 0 : resource_.readSomeAt(offset, read);
    const ImageBlock block =
        imageBlockFrom(read.first(got), resourceSize_, offset, PaletteUse::WholeField);
    // Another block at the row's offset: the directory is not the one the archive holds.
    if (got >= ImageHeader::kSize && offset >= kHeadSize &&
        nameView(ImageHeader::decode(headerBytes(read)).name) != nameView(row.name))
        return changed();
    if (!block.usable())
        return failed(); // an empty or damaged row never becomes a bitmap
    const std::size_t pixelsRead = got - ImageHeader::kSize;
    // No reading ahead after an image larger than the builder's limit: it would hold memory.
    const bool ahead = block.header.pixelCount <= kMaxReadAhead;
    readAhead_ = ahead ? block.header.pixelCount : 0;
    readAheadRows_ = ahead
                         ? static_cast<std::size_t>(block.header.width + block.header.rowPadding) *
                               block.header.height
                         : 0;
    const ImageHeader& image = block.header;
    const std::uint64_t length =
        (static_cast<std::uint64_t>(image.width) + image.rowPadding) * image.height +
        kExportPixelOffset;
    if (!choices_.png && length > std::numeric_limits<std::uint32_t>::max())
        return failed(); // bfSize could not state the file's length

    const std::string imageName = nameText(image.name);
    if (!isPlainName(imageName))
        return failed();
    const std::string leaf = choices_.png ? imageName + ".png" : bitmapFileName(imageName);
    // A file of the name that the batch still holds goes to the disk first, so the name is
    // found as a later command would find it.
    const std::string heldName = foldedName(leaf);
    if (held_.contains(heldName))
        finish();
    // An existing file of the name in another letter case is the one replaced, as DOS would:
    // a second bitmap beside it would enter the next build as a second image of that name.
    if (!folder_)
        folder_.emplace(choices_.directory.empty() ? "" : choices_.directory + "/");
    const std::string existing = folder_->find(leaf);
    const std::string target = existing.empty() ? folder_->folder() + leaf : existing;
    bool compareWithExisting = false;
    if (choices_.keepExisting) {
        // Any entry of the name counts, a symbolic link too, dangling or not.
        std::error_code error;
        const auto type = std::filesystem::symlink_status(target, error).type();
        if (!existing.empty() || type != std::filesystem::file_type::not_found) {
            if (!choices_.identicalIsDone || type != std::filesystem::file_type::regular)
                return report(std::move(reported), ExportResult::Exists);
            compareWithExisting = true;
        }
    }
    // The resource itself is never replaced by one of its images; the batch refuses a
    // write-protected target.
    if (!existing.empty() && resourceIdentity_ && fileIdentity(target) == resourceIdentity_)
        return failed();

    const Palette& palette = archive_.palettes[image.paletteNumber];
    const bool assembled =
        choices_.png ? assemblePng(resource_, offset, image, palette, choices_.transparentIndex,
                                   file_, landAt, pixelsRead)
                     : assembleBitmap(resource_, offset, image, palette, file_, landAt, pixelsRead);
    if (!assembled)
        return failed();
    if (compareWithExisting) {
        FileStream present(target, "rb");
        std::vector<std::uint8_t> bytes;
        if (present && present.size() == file_.size()) {
            bytes.resize(file_.size());
            if (!present.read(bytes))
                bytes.clear();
        }
        const bool same = !bytes.empty() && bytes == file_;
        return report(std::move(reported), same ? ExportResult::Unchanged : ExportResult::Exists);
    }
    // One write for the whole file; a failure removes the temporary, and an earlier export of
    // the name stays.
    held_.insert(heldName);
    const std::uint64_t number = firstOutcome_ + outcomes_.size();
    outcomes_.push_back({std::move(reported), target, std::nullopt});
    const auto settled = [this, number, heldName](ExportResult result) {
        held_.erase(heldName);
        outcomes_[static_cast<std::size_t>(number - firstOutcome_)].result = result;
        settle();
    };
    const bool keep = choices_.keepExisting;
    const auto whenPresent =
        keep ? ReplacingBatch::Existing::Keep : ReplacingBatch::Existing::Replace;
    const bool added = batch_.add(
        target, file_,
        [this, target, settled, keep](bool written) {
            if (written)
                folder_->add(target.substr(folder_->folder().size()));
            // A file of the name that appeared while the batch held this one was kept.
            std::error_code error;
            const bool appeared = !written && keep &&
                                  std::filesystem::symlink_status(target, error).type() !=
                                      std::filesystem::file_type::not_found;
            settled(written    ? ExportResult::Written
                    : appeared ? ExportResult::Exists
                               : ExportResult::Failed);
        },
        whenPresent);
    if (!added)
        settled(ExportResult::Failed);
}

void BitmapExporter::finish() {
    batch_.commit();
    settle();
}

ExportOutcome exportImage(const Archive& archive, const NameRow& row,
                          const ExportChoices& choices) {
    ExportOutcome outcome;
    BitmapExporter exporter(archive, choices);
    exporter.exportImage(row, [&](const ExportOutcome& o) { outcome = o; });
    exporter.finish();
    return outcome;
}

} // namespace pixva
