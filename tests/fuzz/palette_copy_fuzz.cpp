// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the palette copy from a fuzzed bitmap into a sound resource. Whatever the
// bitmap holds, only the image's palette number and the chosen bank slot may change.

#include "resource/bitmap_check.hpp"
#include "resource/palette_assignment.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <algorithm>

using namespace pixva;
using namespace pixva::fuzz;

namespace {
// Builds a small valid resource in memory, writes it to the scratch folder beside a bitmap made of
// the fuzzed bytes, and lets assignPalette() work on the loaded archive. The file is then read
// back and compared byte by byte with the original, sorted into three regions: the chosen palette
// slot, the image's palette number, and everything else.
constexpr const char* kResource = "ART.RES";

/// A resource with one 4 x 4 image "A" and distinct palettes.
std::vector<std::uint8_t> soundResource() {
    std::vector<std::uint8_t> file(kHeadSize + ImageHeader::kSize + 16, 0);
    std::copy(kIdentification.begin(), kIdentification.end(), file.begin());
    file[20] = 1;
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        const std::size_t at = kDirectoryOffset + row * DirectoryEntry::kSize;
        // Each row starts with its number counted from 1, low byte first: 300 would be stored as
        // 2C 01. Only the first row gets a name that isn't blank.
        file[at] = static_cast<std::uint8_t>((row + 1) & 0xFF);
        file[at + 1] = static_cast<std::uint8_t>((row + 1) >> 8);
        file[at + 2] = row == 0 ? 'A' : ' ';
    }
    const std::size_t row0 = kDirectoryOffset + 12;
    // The image's block starts right behind the head, so its offset is kHeadSize, stored in three
    // bytes, lowest first.
    file[row0] = kHeadSize & 0xFF;
    file[row0 + 1] = (kHeadSize >> 8) & 0xFF;
    file[row0 + 2] = (kHeadSize >> 16) & 0xFF;
    // The remainders run from 0 to 60, so a slot left as it was also passes the later check for
    // values up to 63.
    for (std::size_t i = kPaletteBankOffset; i < kHeadSize; ++i)
        file[i] = static_cast<std::uint8_t>(i % 61);
    ImageHeader h;
    h.name = makeName("A");
    h.pixelCount = 16;
    h.width = h.height = 4;
    h.centerX = h.centerY = 2;
    const auto bytes = h.encode();
    std::copy(bytes.begin(), bytes.end(), file.begin() + kHeadSize);
    for (std::size_t i = 0; i < 16; ++i)
        file[kHeadSize + ImageHeader::kSize + i] = static_cast<std::uint8_t>(i);
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    enterScratchFolder();
    emptyScratchFolder();
    // Built once and kept as the reference; the file itself is written anew on each run because
    // the assignment changes it.
    static const std::vector<std::uint8_t> before = soundResource();
    writeFile(kResource, before);
    writeFile("A.bmp", {data + 1, size - 1});

    Engine engine;
    require(engine.load(kResource) == 1, "the sound resource loads");
    // The low seven bits choose the slot and the top bit the size limits; the remainder keeps the
    // slot inside the bank.
    const auto slot = static_cast<std::uint8_t>((data[0] & 0x7F) % kPaletteCount);
    PaletteRequest request;
    request.image = engine.archive.rows[0];
    request.number = slot;
    request.copyFromBitmap = true;
    request.limits = sizeLimitsFor(data[0] & 0x80 ? 1 : 0);
    const PaletteReport report = assignPalette(engine.archive, request);
    const bool copied = report.fault == PaletteFault::None && report.copied.has_value();

    const std::vector<std::uint8_t> after = readFile(kResource);
    // This has to hold before the loop, which uses one index for both buffers.
    require(after.size() == before.size(), "the resource never grows or shrinks");
    const std::size_t slotStart = kPaletteBankOffset + slot * kPaletteBytes;
    const std::size_t number = kHeadSize + 10;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i >= slotStart && i < slotStart + kPaletteBytes) {
            require(after[i] <= 63, "a copied palette holds six-bit values");
            if (!copied)
                require(after[i] == before[i], "a refused copy leaves the slot");
        } else if (i == number || i == number + 1) {
            // Required after a refused copy too: the number changes even when the slot's colours
            // don't. The slot fits in one byte, so the high byte is 0.
            require(after[number] == slot && after[number + 1] == 0,
                    "the image takes the new number");
        } else {
            require(after[i] == before[i], "nothing else of the head or the block changes");
        }
    }
    if (copied)
        require(std::equal(report.copied->begin(), report.copied->end(), after.begin() + slotStart),
                "the slot reported is the one on disk");
    return 0;
}
