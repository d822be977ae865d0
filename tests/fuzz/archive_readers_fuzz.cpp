// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: every reader of a resource (load, list rows, report, export, header,
// frame, catalogue) on a damaged resource. The input's first bytes are the file's resource header
// and first directory rows, the rest follows the head as image blocks, so mutations reach the
// blocks without 71,702 bytes of input.

#include "platform/files/file_stream.hpp"
#include "platform/video/frame_png.hpp"
#include "platform/video/framebuffer.hpp"
#include "resource/bitmap_export.hpp"
#include "resource/catalogue.hpp"
#include "resource/file_name_case.hpp"
#include "resource/image_block.hpp"
#include "resource/report.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "viewer/image_drawer.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace pixva;
using namespace pixva::fuzz;

namespace {
constexpr std::size_t kRowsFromInput = 8;
constexpr std::size_t kPrefix = kDirectoryOffset + kRowsFromInput * DirectoryEntry::kSize;
constexpr const char* kResource = "ART.RES";

std::vector<std::uint8_t> resourceFrom(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + std::min(size, kPrefix));
    if (size > kPrefix) {
        file.resize(kHeadSize, 0);
        file.insert(file.end(), data + kPrefix, data + size);
    }
    return file;
}

bool hasControlBytes(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\r' && b != '\n') || b == 0x7F;
    });
}

/// A usable block lies after the head and inside the file, and its padding is a bitmap's.
void checkBlock(const ImageBlock& block, std::uint32_t offset, std::uint64_t fileSize) {
    if (!block.usable())
        return;
    const ImageHeader& h = block.header;
    require(offset >= kHeadSize, "a usable block begins after the head");
    require(h.pixelCount == static_cast<std::uint32_t>(h.width) * h.height,
            "a usable block holds width x height pixels");
    require(h.rowPadding <= kMaxRowPadding, "a usable block's padding is at most 3");
    require(offset + ImageHeader::kSize + static_cast<std::uint64_t>(h.pixelCount) <= fileSize,
            "a usable block lies inside the file");
}

/// An export writes exactly the headers, the pixels and the padding, rows bottom first.
void checkExport(const std::vector<std::uint8_t>& file, std::uint32_t offset, const ImageHeader& h,
                 const std::vector<std::uint8_t>& bitmap) {
    const std::uint64_t stride = static_cast<std::uint64_t>(h.width) + h.rowPadding;
    const std::uint64_t expected = kExportPixelOffset + stride * h.height;
    require(bitmap.size() == expected, "an export is headers + pixels + padding long");
    require(le32(bitmap, 2) == expected, "bfSize states the export's length");
    require(le32(bitmap, 18) == h.width && le32(bitmap, 22) == h.height,
            "the export has the block's size");
    const std::size_t pixels = offset + ImageHeader::kSize;
    for (std::uint32_t r = 0; r < h.height; ++r) {
        const std::size_t out = kExportPixelOffset + (h.height - 1 - r) * stride;
        require(std::equal(file.begin() + static_cast<std::ptrdiff_t>(pixels + r * h.width),
                           file.begin() + static_cast<std::ptrdiff_t>(pixels + (r + 1) * h.width),
                           bitmap.begin() + static_cast<std::ptrdiff_t>(out)),
                "an exported row holds the block's row");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterScratchFolder();
    emptyScratchFolder();
    const std::vector<std::uint8_t> file = resourceFrom(data, size);
    writeFile(kResource, file);

    Engine engine;
    const std::uint16_t count = engine.load(kResource);
    require(count <= kDirectoryRows, "the count never exceeds the directory");
    const std::size_t rows = std::min<std::size_t>(count, kRowsFromInput + 1);

    FileStream resource(kResource, "rb");
    for (std::size_t row = 0; row < rows; ++row) {
        const NameRow& entry = engine.archive.rows[row];
        const std::uint32_t offset = entry.offset;
        // The list panel's and the batch list's header.
        const ImageHeader shown = panelHeader(engine.archive, entry);
        const ImageBlock block = readImageBlock(resource, offset, PaletteUse::AsStored);
        checkBlock(block, offset, file.size());
        if (!block.usable())
            require(shown.width == 0 && shown.height == 0, "a refused block shows as an empty row");

        // Export: a bitmap only from a usable block, and exactly its bytes.
        const ImageBlock checked = readImageBlock(resource, offset, PaletteUse::WholeField);
        const bool exported = exportImage(engine.archive, entry).result == ExportResult::Written;
        require(!exported || checked.usable(), "only a usable block is exported");
        if (exported) {
            const std::string name =
                resolveExistingFile(bitmapFileName(nameText(checked.header.name)));
            checkExport(file, offset, checked.header, readFile(name));
            std::filesystem::remove(name);
        }

        // The frame.
        Framebuffer framebuffer;
        ImageDrawer drawer(framebuffer);
        const bool drawn = drawer.drawImage(engine.archive, entry) == ShowResult::Shown;
        require(!drawn || readImageBlock(resource, offset, PaletteUse::LowByte).usable(),
                "only a usable block is shown");
    }

    // Report and header: names reach printer and compiler without control bytes.
    require(!hasControlBytes(reportText(engine.archive, {nullptr, kResource}).text),
            "the report holds no control byte but its line ends");
    if (writeCHeader(engine.archive) == HeaderFault::None)
        require(!hasControlBytes([] {
            const auto bytes = readFile(kCHeaderName);
            return std::string(bytes.begin(), bytes.end());
        }()),
                "pixva.h holds no control byte but its line ends");

    // The catalogue: a PNG only of a usable block, and a page whose markup is all its own.
    std::string page;
    std::size_t pictures = 0;
    const CatalogueReport catalogue = writeCatalogue(
        engine.archive, {kResource, nullptr},
        [&](const std::string& name, std::span<const std::uint8_t> bytes) {
            if (name == kCatalogueIndex) {
                page.assign(bytes.begin(), bytes.end());
            } else {
                require(decodePng(bytes).has_value(), "each catalogue PNG can be read");
                ++pictures;
            }
            return true;
        });
    if (catalogue.fault == CatalogueFault::None) {
        require(pictures + catalogue.damaged == count, "each image is drawn or shown as damaged");
        require(!hasControlBytes(page), "the catalogue page holds no control byte");
        const std::size_t script = page.find("<script>");
        for (std::size_t at = page.find('<'); at < script; at = page.find('<', at + 1)) {
            const char next = page[at + 1];
            require(std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!',
                    "every < before the script begins a tag");
        }
    }

    resource.close();
    require(readFile(kResource) == file, "no reader changes the resource");
    return 0;
}
