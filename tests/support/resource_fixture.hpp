// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resource files written byte by byte for tests, without the builder: well-formed ones and
// damaged ones alike, plus an engine harness that holds an archive as a front end does.

#include "platform/directory_search.hpp"
#include "platform/printer.hpp"
#include "resource/archive.hpp"
#include "resource/bitmap_list.hpp"
#include "resource/builder.hpp"
#include "resource/directory.hpp"
#include "resource/error_log.hpp"
#include "resource/format.hpp"
#include "resource/palette_assignment.hpp"
#include "resource/progress.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pixva::test {

struct FixtureImage {
    std::string name; // CP437, as it goes into the name fields
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::uint16_t paletteNumber = 0;
    std::uint16_t rowPadding = 0;
    std::vector<std::uint8_t> pixels; // width x height, top row first; empty: a pattern
    /// Pixel count written into the header; width x height when not set.
    std::int64_t pixelCountOverride = -1;
    /// The centre fields; the middle, width / 2 and height / 2, when not set.
    int centerX = -1;
    int centerY = -1;
};

/// Image `name` of w x h with the usual 4-byte row padding and pixel (x, y) = x + 16 y + seed.
FixtureImage patternImage(std::string name, std::uint16_t w, std::uint16_t h,
                          std::uint8_t seed = 0);

class ResourceFixture {
  public:
    std::uint8_t hiRes = 0;
    std::vector<FixtureImage> images;
    PaletteBank palettes{};
    /// Image count in the head; images.size() when not set.
    int countOverride = -1;

    /// Each palette p gets entry i = (i + p) % 64, (2i + p) % 64, (3i + p) % 64.
    void fillDistinctPalettes();

    std::uint32_t offsetOf(std::size_t image) const;
    std::vector<std::uint8_t> pixelsOf(std::size_t image) const;
    /// Head and blocks, as the builder lays them out.
    std::vector<std::uint8_t> bytes() const;
    void write(const std::string& path) const;
    /// The directory rows as loading the file would give them.
    void fillNameTable(NameTable& names) const;
};

/// `count` images of 2 x 2 named IMG0, IMG1, ...
ResourceFixture numberedImages(std::size_t count);

/// The palette number in the image block at `offset` of a resource file's bytes.
std::uint16_t storedPaletteNumber(const std::vector<std::uint8_t>& file, std::uint32_t offset);
/// Palette `slot` of the bank in a resource file's bytes.
Palette storedPalette(const std::vector<std::uint8_t>& file, std::size_t slot);

/// Stores `value` little-endian at `at` of a resource file's bytes, as a test damages a field.
void put16(std::vector<std::uint8_t>& file, std::size_t at, unsigned value);
void put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value);
/// Where the block offset of directory row `row` lies in a resource file.
std::size_t entryOffsetField(unsigned row);

std::vector<std::uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string readFileText(const std::string& path);

/// Every stage a build announced, in order; `hook` lets a test act at one (a file changing
/// between the passes).
class FixtureProgress final : public Progress {
  public:
    struct Said {
        Stage stage;
        std::string text;
        bool operator==(const Said&) const = default;
    };
    void stage(Stage stage, std::string_view text) override {
        said.push_back({stage, std::string(text)});
        if (hook)
            hook(stage, std::string(text));
    }
    std::vector<Said> said;
    std::function<void(Stage, const std::string&)> hook;
};

/// A printer whose readiness the test sets; it keeps the bytes of every job.
class FixturePrinter final : public Printer {
  public:
    bool ready() override { return isReady; }
    bool print(std::string_view bytes) override {
        jobs.emplace_back(bytes);
        return accepts;
    }
    bool isReady = true;
    bool accepts = true;
    std::vector<std::string> jobs;
};

/// The engine's collaborators and an archive held as a front end holds one.
struct FixtureEngine {
    /// The directory of `fixture` without the loader: rows, count, palettes, HiRes; held as the
    /// file `path`, with its stamp now.
    void take(const ResourceFixture& fixture, const std::string& path);
    /// Loads `name` as F3 does: a resource of images is held, its HiRes byte taken over. The
    /// image count, 0 for a failed load.
    std::uint16_t load(const std::string& name);
    /// Builds `target` from the options and the held palettes, and holds what was built; the
    /// image count, 0 when the target was not replaced.
    std::uint16_t build(const std::string& target, bool matchPalettes = false);
    /// The held row whose block starts at `offset`; for an offset no row has, a row of the name
    /// stored at that offset, so that only the block's own checks decide.
    NameRow rowAt(std::uint32_t offset) const;
    /// The files a scan takes under the options; its refusals logged when the Log option is on.
    std::vector<std::string> scan(std::string_view excluded = {});
    /// assignPalette on the held archive, which takes the stamp and copied slot over.
    PaletteReport assign(std::uint32_t offset, std::uint8_t number, bool copy);

    DirectorySearch search;
    BitmapList bitmaps{search};
    Options options;
    Archive archive;
    MarkSet marks{};
    FixtureProgress progress;
    FixturePrinter printer;
    LoadFault lastLoad = LoadFault::None;
    BuildReport lastBuild;
};

} // namespace pixva::test
