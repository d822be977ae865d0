// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/quantiser.hpp"

#include "platform/libraries/image_quant_library.hpp"
#include "platform/processors.hpp"
#include "resource/colour_rounding.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

namespace pixva {

namespace {
// Reduces true-colour pictures to at most 255 opaque colours plus one entry reserved for fully
// transparent pixels. Pixels are first tallied by six-bit colour, then a palette is built from the
// tally, and only then are pictures turned into indices, since mapping depends on what the palette
// step stored. Tallies of up to 255 colours take an exact path through a sorted table; larger ones
// go to the image quantisation library, whose result stays alive for later mapping. Matching
// against a given palette is separate and uses neither the tally nor the library.
constexpr int kOpaqueColours = 255; // one entry is kept for transparent pixels
constexpr int kDroppedBits = 2;     // 8-bit channels to the resource's six bits
// Only alpha 0 counts as transparent; a pixel of alpha 1 is already treated as opaque.
constexpr std::uint8_t kTransparentAlpha = 0;
/// The colours the quantiser is given at most, unless one picture alone holds more.
constexpr std::size_t kQuantiserColours = 65536;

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
    // With `transparent` 3, indices 0 to 2 stay and 3 to 254 become 4 to 255. The input is at most
    // 254, so the addition cannot wrap.
    return quantised < transparent ? quantised : static_cast<std::uint8_t>(quantised + 1);
}
} // namespace

std::uint32_t ColourCounts::keyOf(const std::uint8_t* rgb) {
    return std::uint32_t{nearestSixBit(rgb[0])} << 12 | std::uint32_t{nearestSixBit(rgb[1])} << 6 |
           nearestSixBit(rgb[2]);
}

ColourCounts::ColourCounts() : counts_(kColours, 0) {}

void ColourCounts::add(const RgbaPicture& picture) {
    add(std::span(&picture, 1));
}

// The parts share one `seen` table, so a colour found in several frames counts once towards
// `mostOfOnePicture_`. Adding the frames in separate calls would give only the largest frame's
// number.
void ColourCounts::add(std::span<const RgbaPicture> parts) {
    // Semi-transparent pixels are taken as opaque, as a palette without alpha shows them.
    std::size_t own = 0;
    std::vector<bool> seen(kColours, false); // 32 KiB
    for (const RgbaPicture& part : parts)
        for (std::size_t i = 0; i < static_cast<std::size_t>(part.width) * part.height; ++i)
            if (!isTransparent(part.rgba, i)) {
                const std::uint32_t key = keyOf(&part.rgba[4 * i]);
                own += seen[key] ? 0 : 1;
                seen[key] = true;
                add(key, 1);
            }
    mostOfOnePicture_ = std::max(mostOfOnePicture_, own);
}

// The keys have to be distinct, because their number is taken as the picture's number of colours.
void ColourCounts::add(std::span<const std::uint32_t> keys, std::span<const std::uint32_t> counts) {
    for (std::size_t k = 0; k < keys.size() && k < counts.size(); ++k)
        add(keys[k], counts[k]);
    mostOfOnePicture_ = std::max(mostOfOnePicture_, keys.size());
}

// The key indexes the table unchecked, so it must be below `kColours`.
void ColourCounts::add(std::uint32_t key, std::uint32_t count) {
    std::uint32_t& held = counts_[key];
    // A colour becomes distinct only when its count leaves zero, so adding a count of 0 changes
    // nothing.
    distinct_ += held == 0 && count != 0 ? 1 : 0;
    // The sum stops at the maximum instead of wrapping: a wrap to 0 would make a counted colour
    // look absent and upset `distinct_`.
    held = held > UINT32_MAX - count ? UINT32_MAX : held + count;
}

struct QuantisedPalette::Quantiser {
    // Members are destroyed in reverse order, so the result goes before the attributes it was made
    // with. Copies of a palette share both through the shared pointer.
    LiqPointer<liq_attr> attr;
    LiqPointer<liq_result> result;
};

// Takes `counts` by value so that a caller can move its table in and have it freed before the
// quantiser runs. With no colours at all the exact path returns an all-black palette.
std::optional<QuantisedPalette> quantiseColours(ColourCounts counts, std::uint8_t transparent,
                                                std::string& error, unsigned threads) {
    const auto widened = [](std::uint32_t key, int shift) {
        // Six bits become a multiple of 4, so 63 gives 252, not 255.
        return static_cast<std::uint8_t>(((key >> shift) & 63) * 4);
    };
    QuantisedPalette out;
    out.transparent_ = transparent;
    if (counts.distinct() <= kOpaqueColours) {
        // Few enough colours: each keeps its place exactly, in colour order.
        std::uint8_t next = 0;
        // Walking the keys upwards leaves `exact_` sorted by key, which the binary search in
        // `indicesOf` relies on.
        for (std::uint32_t key = 0; key < ColourCounts::kColours; ++key) {
            if (counts.count(key) == 0)
                continue;
            const std::uint8_t index = finalIndex(next++, transparent);
            out.exact_.push_back({key, index});
            out.colours_[index] = {widened(key, 12), widened(key, 6), widened(key, 0)};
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
    auto quantiser = std::make_shared<QuantisedPalette::Quantiser>();
    quantiser->attr.reset(liq->attrCreate());
    if (!quantiser->attr) {
        error = "the quantiser cannot start";
        return std::nullopt;
    }
    liq_attr* attr = quantiser->attr.get();
    // One fewer than the palette's 256 entries, so that `finalIndex` can open the gap for the
    // transparent entry.
    liq->setMaxColors(attr, kOpaqueColours);
    liq->setMinPosterization(attr, kDroppedBits);
    std::vector<liq_histogram_entry> entries;
    // If all pictures hold 100000 colours and the richest alone holds 80000, cells are used; if
    // one picture holds all 100000, they are passed unmerged. A single picture is therefore never
    // merged.
    if (counts.distinct() <= std::max(kQuantiserColours, counts.mostOfOnePicture())) {
        entries.reserve(counts.distinct());
        for (std::uint32_t key = 0; key < ColourCounts::kColours; ++key)
            if (counts.count(key) != 0)
                entries.push_back(
                    {{widened(key, 12), widened(key, 6), widened(key, 0), 255}, counts.count(key)});
    } else {
        // Cells of 2 x 2 x 2 colours, each the mean of its pixels: at most 32768.
        for (std::uint32_t cell = 0; cell < ColourCounts::kColours / 8; ++cell) {
            std::array<double, 3> sum{};
            double pixels = 0;
            for (std::uint32_t member = 0; member < 8; ++member) {
                // The cell's 15 bits are the upper five bits of each channel, and the member's
                // three bits supply the lowest bit of red, green and blue. Cell 1 with member 7
                // gives key 4096 + 64 + 3, which is red 1, green 1, blue 3.
                const std::uint32_t key = (cell >> 10 << 13 | (member >> 2) << 12) |
                                          ((cell >> 5 & 31) << 7 | (member >> 1 & 1) << 6) |
                                          ((cell & 31) << 1 | (member & 1));
                const double count = counts.count(key);
                for (std::size_t c = 0; c < 3; ++c)
                    sum[c] += count * widened(key, 12 - 6 * static_cast<int>(c));
                pixels += count;
            }
            // An empty cell would divide by zero below and adds no colour.
            if (pixels == 0)
                continue;
            const auto mean = [&](std::size_t c) {
                // Weighted by pixels: three pixels of red 4 and one of red 0 give 12 / 4 = 3, so a
                // mean need not be a multiple of 4.
                return static_cast<unsigned char>(std::lround(sum[c] / pixels));
            };
            entries.push_back({{mean(0), mean(1), mean(2), 255},
                               static_cast<unsigned>(std::min<double>(pixels, UINT32_MAX))});
        }
    }
    { const ColourCounts released = std::move(counts); } // the table is not needed any more
    LiqPointer<liq_histogram> histogram(liq->histogramCreate(attr));
    liq_result* raw = nullptr;
    if (!histogram ||
        liq->histogramAddColors(histogram.get(), attr, entries.data(),
                                static_cast<int>(entries.size()), 0) != LIQ_OK ||
        liq->histogramQuantize(histogram.get(), attr, &raw) != LIQ_OK) {
        error = "the quantiser found no palette";
        return std::nullopt;
    }
    // From here the result has an owner; `raw` stays usable as a plain view of it.
    quantiser->result.reset(raw);
    // Sprites keep flat areas flat; dithering would scatter pixels of neighbouring colours.
    liq->setDitheringLevel(raw, 0.0f);
    // Read once, before any picture is mapped, so that all pictures share these colours.
    const liq_palette* palette = liq->getPalette(raw);
    for (unsigned i = 0; i < palette->count && i < kOpaqueColours; ++i) {
        const liq_color c = palette->entries[i];
        // The histogram holds six-bit values times 4: the nearest of them, at most 63.
        const auto six = [](unsigned char v) {
            // Adding 2 rounds to the nearest step: 3 becomes 4. The limit matters for 254, which
            // would give 64 and then 256, too large for a byte.
            return static_cast<std::uint8_t>(std::min(63, (v + 2) / 4) * 4);
        };
        // Entries not written here, the transparent one among them, keep their initial black.
        out.colours_[finalIndex(static_cast<std::uint8_t>(i), transparent)] = {six(c.r), six(c.g),
                                                                               six(c.b)};
    }
    out.quantiser_ = std::move(quantiser);
    return out;
}

std::optional<std::vector<std::uint8_t>> QuantisedPalette::indicesOf(const RgbaPicture& picture,
                                                                     std::string& error) const {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(picture.width) * picture.height);
    // Without a stored quantiser the palette is exact, and each colour must be found in `exact_`.
    if (!quantiser_) {
        for (std::size_t i = 0; i < indices.size(); ++i) {
            if (isTransparent(picture.rgba, i)) {
                indices[i] = transparent_;
                continue;
            }
            const std::uint32_t key = ColourCounts::keyOf(&picture.rgba[4 * i]);
            const auto found = std::lower_bound(
                exact_.begin(), exact_.end(), key,
                [](const auto& entry, std::uint32_t k) { return entry.first < k; });
            // `lower_bound` gives the first key not below the one sought, so a colour that was
            // never counted shows up as a different key or as the end.
            if (found == exact_.end() || found->first != key) {
                error = "the picture holds colours its palette was not made for";
                return std::nullopt;
            }
            indices[i] = found->second;
        }
        return indices;
    }
    const ImageQuantLibrary* liq = imageQuantLibrary();
    // In the histogram's colours and with its alpha made 255.
    std::vector<std::uint8_t> opaque(picture.rgba.size());
    for (std::size_t i = 0; i + 3 < opaque.size(); i += 4) {
        // Rounded the same way as the counted colours, so the library sees pixels on the scale its
        // palette was made from.
        for (std::size_t c = 0; c < 3; ++c)
            opaque[i + c] = static_cast<std::uint8_t>(nearestSixBit(picture.rgba[i + c]) * 4);
        opaque[i + 3] = 255;
    }
    // The image refers to the pixels in `opaque` without copying them; that buffer is declared
    // first and so outlives it.
    LiqPointer<liq_image> image(liq->imageCreateRgba(quantiser_->attr.get(), opaque.data(),
                                                     static_cast<int>(picture.width),
                                                     static_cast<int>(picture.height), 0));
    if (!image || liq->writeRemappedImage(quantiser_->result.get(), image.get(), indices.data(),
                                          indices.size()) != LIQ_OK) {
        error = "the quantiser cannot map the picture";
        return std::nullopt;
    }
    // Fully transparent pixels were mapped as if opaque, so their index is replaced here; the
    // others are moved past the transparent entry.
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] =
            isTransparent(picture.rgba, i) ? transparent_ : finalIndex(indices[i], transparent_);
    return indices;
}

std::optional<QuantisedPictures> quantisePictures(std::span<const RgbaPicture> pictures,
                                                  std::uint8_t transparent, std::string& error,
                                                  unsigned threads) {
    // The pictures of one call share a palette as the frames of one picture do: none of their
    // colours is merged for the quantiser.
    ColourCounts counts;
    // Passing the whole span selects the overload for parts of one picture. `mostOfOnePicture`
    // then equals `distinct`, which keeps `quantiseColours` out of the cells.
    counts.add(pictures);
    const std::optional<QuantisedPalette> palette =
        quantiseColours(std::move(counts), transparent, error, threads);
    if (!palette)
        return std::nullopt;
    QuantisedPictures out;
    out.palette = palette->colours();
    for (const RgbaPicture& picture : pictures) {
        auto indices = palette->indicesOf(picture, error);
        // One failed picture discards the whole set, so a returned result has indices for every
        // picture, in their order.
        if (!indices)
            return std::nullopt;
        out.indices.push_back(std::move(*indices));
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
        // The key keeps all eight bits per channel, unlike `ColourCounts::keyOf`, because
        // distances are measured on the unrounded colour.
        const std::uint32_t key = static_cast<std::uint32_t>(px[0]) << 16 |
                                  static_cast<std::uint32_t>(px[1]) << 8 | px[2];
        auto found = nearest.find(key);
        // The palette is searched once per distinct colour; repeated pixels reuse the stored
        // answer.
        if (found == nearest.end()) {
            int best = -1;
            long bestDistance = 0;
            for (int j = 0; j < 256; ++j) {
                // Skipped even when its colour matches exactly, or an opaque pixel would turn
                // transparent. The other 255 entries ensure that `best` is set.
                if (j == transparent)
                    continue;
                long distance = 0;
                for (int c = 0; c < 3; ++c) {
                    const long d =
                        static_cast<long>(px[c]) - palette[static_cast<std::size_t>(j)][c];
                    distance += d * d;
                }
                // The strict comparison keeps the lowest index among equal distances.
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
