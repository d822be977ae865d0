// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/quantiser.hpp"

#include "platform/libraries/image_quant_library.hpp"
#include "platform/processors.hpp"
#include "resource/colour_rounding.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>

namespace pixva {

namespace {
constexpr int kOpaqueColours = 255; // one entry is kept for transparent pixels
constexpr int kDroppedBits = 2;     // 8-bit channels to the resource's six bits
constexpr std::uint8_t kTransparentAlpha = 0;

// Made only once the library is loaded.
struct LiqDeleter {
    void operator()(liq_attr* p) const { imageQuantLibrary()->attrDestroy(p); }
    void operator()(liq_histogram* p) const { imageQuantLibrary()->histogramDestroy(p); }
    void operator()(liq_image* p) const { imageQuantLibrary()->imageDestroy(p); }
    void operator()(liq_result* p) const { imageQuantLibrary()->resultDestroy(p); }
};
template <typename T> using LiqPointer = std::unique_ptr<T, LiqDeleter>;

bool isTransparent(std::span<const std::uint8_t> rgba, std::size_t pixel) {
    return rgba[4 * pixel + 3] == kTransparentAlpha;
}

/// The index among the quantiser's colours moved past the transparent entry.
std::uint8_t finalIndex(std::uint8_t quantised, std::uint8_t transparent) {
    return quantised < transparent ? quantised : static_cast<std::uint8_t>(quantised + 1);
}
} // namespace

std::optional<QuantisedPictures> quantisePictures(std::span<const RgbaPicture> pictures,
                                                  std::uint8_t transparent, std::string& error,
                                                  unsigned threads) {
    // The opaque pixels of every picture, counted per colour at the resource's six bits (the
    // nearest value of each channel): a table of 2^18 counts, whatever the number of pixels.
    // Semi-transparent pixels are taken as opaque, as a palette without alpha shows them.
    constexpr std::size_t kSixBitColours = std::size_t{1} << 18;
    const auto tableKey = [](const std::uint8_t* pixel) {
        return std::size_t{nearestSixBit(pixel[0])} << 12 |
               std::size_t{nearestSixBit(pixel[1])} << 6 | nearestSixBit(pixel[2]);
    };
    std::vector<std::uint32_t> counts(kSixBitColours, 0);
    std::size_t distinct = 0;
    for (const RgbaPicture& p : pictures)
        for (std::size_t i = 0; i < static_cast<std::size_t>(p.width) * p.height; ++i)
            if (!isTransparent(p.rgba, i)) {
                std::uint32_t& count = counts[tableKey(&p.rgba[4 * i])];
                distinct += count == 0 ? 1 : 0;
                count = count == UINT32_MAX ? count : count + 1;
            }
    const auto widened = [](std::size_t key, int shift) {
        return static_cast<std::uint8_t>(((key >> shift) & 63) * 4);
    };
    QuantisedPictures out;
    if (distinct <= kOpaqueColours) {
        // Few enough colours: each keeps its place exactly, in colour order.
        std::map<std::size_t, std::uint8_t> indexOf;
        std::uint8_t next = 0;
        for (std::size_t key = 0; key < kSixBitColours; ++key) {
            if (counts[key] == 0)
                continue;
            const std::uint8_t index = finalIndex(next++, transparent);
            indexOf[key] = index;
            out.palette[index] = {widened(key, 12), widened(key, 6), widened(key, 0)};
        }
        for (const RgbaPicture& p : pictures) {
            std::vector<std::uint8_t> indices(static_cast<std::size_t>(p.width) * p.height);
            for (std::size_t i = 0; i < indices.size(); ++i)
                indices[i] =
                    isTransparent(p.rgba, i) ? transparent : indexOf.at(tableKey(&p.rgba[4 * i]));
            out.indices.push_back(std::move(indices));
        }
        return out;
    }
    // Only pictures of more colours than a palette holds need the quantiser.
    const ImageQuantLibrary* liq = imageQuantLibrary();
    if (!liq) {
        error =
            std::string("the quantiser cannot start: ") + kImageQuantSoname + " cannot be loaded";
        return std::nullopt;
    }
    // The runtime of its threads is loaded with the library.
    if (threads != 0)
        limitLibraryThreads(threads);
    LiqPointer<liq_attr> attr(liq->attrCreate());
    if (!attr) {
        error = "the quantiser cannot start";
        return std::nullopt;
    }
    liq->setMaxColors(attr.get(), kOpaqueColours);
    liq->setMinPosterization(attr.get(), kDroppedBits);
    std::vector<liq_histogram_entry> entries;
    entries.reserve(distinct);
    for (std::size_t key = 0; key < kSixBitColours; ++key)
        if (counts[key] != 0)
            entries.push_back(
                {{widened(key, 12), widened(key, 6), widened(key, 0), 255}, counts[key]});
    counts = {};
    LiqPointer<liq_histogram> histogram(liq->histogramCreate(attr.get()));
    liq_result* raw = nullptr;
    if (!histogram ||
        liq->histogramAddColors(histogram.get(), attr.get(), entries.data(),
                                static_cast<int>(entries.size()), 0) != LIQ_OK ||
        liq->histogramQuantize(histogram.get(), attr.get(), &raw) != LIQ_OK) {
        error = "the quantiser found no palette";
        return std::nullopt;
    }
    LiqPointer<liq_result> result(raw);
    // Sprites keep flat areas flat; dithering would scatter pixels of neighbouring colours.
    liq->setDitheringLevel(result.get(), 0.0f);
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const RgbaPicture& p = pictures[k];
        // One picture at a time, in the histogram's colours and with its alpha made 255.
        std::vector<std::uint8_t> opaque(p.rgba.size());
        for (std::size_t i = 0; i + 3 < opaque.size(); i += 4) {
            for (std::size_t c = 0; c < 3; ++c)
                opaque[i + c] = static_cast<std::uint8_t>(nearestSixBit(p.rgba[i + c]) * 4);
            opaque[i + 3] = 255;
        }
        LiqPointer<liq_image> image(liq->imageCreateRgba(
            attr.get(), opaque.data(), static_cast<int>(p.width), static_cast<int>(p.height), 0));
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(p.width) * p.height);
        if (!image || liq->writeRemappedImage(result.get(), image.get(), indices.data(),
                                              indices.size()) != LIQ_OK) {
            error = "the quantiser cannot map the picture";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] =
                isTransparent(p.rgba, i) ? transparent : finalIndex(indices[i], transparent);
        out.indices.push_back(std::move(indices));
    }
    const liq_palette* palette = liq->getPalette(result.get());
    for (unsigned i = 0; i < palette->count && i < kOpaqueColours; ++i) {
        const liq_color c = palette->entries[i];
        // The histogram holds six-bit values times 4: the nearest of them, at most 63.
        const auto six = [](unsigned char v) {
            return static_cast<std::uint8_t>(std::min(63, (v + 2) / 4) * 4);
        };
        out.palette[finalIndex(static_cast<std::uint8_t>(i), transparent)] = {six(c.r), six(c.g),
                                                                              six(c.b)};
    }
    return out;
}

std::vector<std::uint8_t> remapToPalette(const RgbaPicture& picture,
                                         std::span<const Rgb8, 256> palette,
                                         std::uint8_t transparent) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(picture.width) * picture.height);
    std::map<std::uint32_t, std::uint8_t> nearest; // colours already matched
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (isTransparent(picture.rgba, i)) {
            indices[i] = transparent;
            continue;
        }
        const std::uint8_t* px = &picture.rgba[4 * i];
        const std::uint32_t key = static_cast<std::uint32_t>(px[0]) << 16 |
                                  static_cast<std::uint32_t>(px[1]) << 8 | px[2];
        auto found = nearest.find(key);
        if (found == nearest.end()) {
            int best = -1;
            long bestDistance = 0;
            for (int j = 0; j < 256; ++j) {
                if (j == transparent)
                    continue;
                long distance = 0;
                for (int c = 0; c < 3; ++c) {
                    const long d =
                        static_cast<long>(px[c]) - palette[static_cast<std::size_t>(j)][c];
                    distance += d * d;
                }
                if (best < 0 || distance < bestDistance) {
                    best = j;
                    bestDistance = distance;
                }
            }
            found = nearest.emplace(key, static_cast<std::uint8_t>(best)).first;
        }
        indices[i] = found->second;
    }
    return indices;
}

} // namespace pixva
