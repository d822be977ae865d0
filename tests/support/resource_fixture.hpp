// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resource files written byte by byte for tests, without the builder: well-formed ones and
// damaged ones alike, plus an engine harness that records what the store tells the user.

#include "platform/directory_search.hpp"
#include "platform/printer.hpp"
#include "resource/bitmap_list.hpp"
#include "resource/directory.hpp"
#include "resource/feedback.hpp"
#include "resource/format.hpp"
#include "resource/resource_store.hpp"

#include <cstdint>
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

std::vector<std::uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string readFileText(const std::string& path);

/// Everything the store said, in order.
class FixtureFeedback final : public Feedback {
  public:
    struct Message {
        MessageCode code;
        std::string text;
    };
    void showMessage(MessageCode code, std::string_view text) override {
        messages.push_back({code, std::string(text)});
    }
    void beep(std::uint16_t hertz, std::uint16_t milliseconds) override {
        ++beeps;
        lastBeepHertz = hertz;
        lastBeepMilliseconds = milliseconds;
    }
    void pause(std::uint16_t milliseconds) override { pauses.push_back(milliseconds); }

    bool said(MessageCode code) const;
    std::vector<Message> messages;
    std::vector<std::uint16_t> pauses;
    int beeps = 0;
    std::uint16_t lastBeepHertz = 0;
    std::uint16_t lastBeepMilliseconds = 0;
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

/// The engine's objects as the program composes them, with recording collaborators.
struct FixtureStore {
    FixtureStore();
    /// The directory of `fixture` without the loader: names, count and palettes.
    void take(const ResourceFixture& fixture);

    DirectorySearch search;
    BitmapList bitmaps{search};
    Options options;
    NameTable names{};
    MarkSet marks{};
    FixtureFeedback feedback;
    FixturePrinter printer;
    ResourceStore store;
    std::uint16_t imageCount = 0;
};

} // namespace pixva::test
