// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/transparency.hpp"

#include <algorithm>
#include <array>

namespace pixva {

namespace {
// Reduces alpha to two states: a pixel below the rule's threshold is transparent, every other one
// ends up fully opaque. True-colour pixels are changed in place by applyAlphaRule, indexed
// pictures are rebuilt by mapIndexedTransparency, and both get the colour of an opaque pixel from
// opaqueColour, so a matte acts alike in both. The indexed path first settles alpha and colour per
// palette entry, then finds out which entries opaque pixels use, and only then can it choose a new
// home for opaque pixels on the reserved index.
constexpr std::uint8_t kOpaque = 255;
constexpr std::size_t kEntries = 256;

std::uint8_t composite(std::uint8_t colour, std::uint8_t over, std::uint8_t alpha) {
    // The two weights add up to 255, so the sum is at most 65025 and the result fits a byte.
    // Adding 127 rounds to the nearest value: 200 over 100 at alpha 128 gives 25600 + 12700 =
    // 38300, and 38427 / 255 is 150.
    const unsigned mixed = colour * unsigned{alpha} + over * (255u - alpha);
    return static_cast<std::uint8_t>((mixed + 127) / 255);
}

long distance(const Rgb8& a, const Rgb8& b) {
    long sum = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        const long d = long{a[c]} - long{b[c]};
        // The squared distance is enough, as callers only compare two of them; the largest is 3 *
        // 255 * 255 = 195075.
        sum += d * d;
    }
    return sum;
}
} // namespace

std::optional<Rgb8> parseHexColour(std::string_view text) {
    if (text.size() != 6)
        return std::nullopt;
    Rgb8 colour{};
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Two digits share one channel, the high one first: "1F" makes 0 * 16 + 1 = 1, then 1 * 16
        // + 15 = 31.
        colour[i / 2] = static_cast<std::uint8_t>(colour[i / 2] * 16 + digit);
    }
    return colour;
}

Rgb8 opaqueColour(Rgb8 colour, std::uint8_t alpha, const AlphaRule& rule) {
    if (!rule.matte || alpha == kOpaque)
        return colour;
    return {composite(colour[0], (*rule.matte)[0], alpha),
            composite(colour[1], (*rule.matte)[1], alpha),
            composite(colour[2], (*rule.matte)[2], alpha)};
}

AlphaCounts applyAlphaRule(std::span<std::uint8_t> rgba, const AlphaRule& rule) {
    AlphaCounts counts;
    // The bound on i + 3 leaves one to three bytes after the last whole pixel untouched, and an
    // empty span gives zero counts.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        std::uint8_t& alpha = rgba[i + 3];
        // Alpha equal to the threshold stays opaque, and a threshold of 0 makes nothing
        // transparent. The colour bytes of a transparent pixel are left as they are.
        if (alpha < rule.threshold) {
            alpha = 0;
            ++counts.transparent;
            continue;
        }
        if (alpha == kOpaque)
            continue;
        const Rgb8 colour = opaqueColour({rgba[i], rgba[i + 1], rgba[i + 2]}, alpha, rule);
        std::copy(colour.begin(), colour.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
        alpha = kOpaque;
        ++counts.madeOpaque;
    }
    return counts;
}

IndexedResult mapIndexedTransparency(std::span<const std::uint8_t> indices,
                                     std::span<const Rgb8> palette,
                                     std::span<const std::uint8_t> alpha, const AlphaRule& rule,
                                     std::uint8_t transparentIndex) {
    IndexedResult out;
    std::array<std::uint8_t, kEntries> entryAlpha{};
    entryAlpha.fill(kOpaque);
    // Entries after the 256th are ignored, and an entry without an alpha value counts as opaque,
    // so `alpha` may be shorter than the palette.
    for (std::size_t e = 0; e < palette.size() && e < kEntries; ++e) {
        entryAlpha[e] = e < alpha.size() ? alpha[e] : kOpaque;
        out.palette[e] = opaqueColour(palette[e], entryAlpha[e], rule);
    }
    const auto isTransparent = [&](std::size_t e) { return entryAlpha[e] < rule.threshold; };

    std::array<bool, kEntries> usedOpaque{};
    // Entries used by transparent pixels alone stay unmarked: those pixels all leave for
    // transparentIndex, so their old entries can be given away below.
    for (const std::uint8_t index : indices)
        if (!isTransparent(index))
            usedOpaque[index] = true;

    // Where the opaque pixels of the transparent index go.
    std::uint8_t moved = transparentIndex;
    if (usedOpaque[transparentIndex]) {
        const Rgb8 colour = out.palette[transparentIndex];
        std::optional<std::size_t> same, free, nearest;
        for (std::size_t e = 0; e < kEntries; ++e) {
            if (e == transparentIndex)
                continue;
            if (usedOpaque[e] && out.palette[e] == colour && !same)
                same = e;
            // A free entry may lie inside the given palette or past its end; the lowest one wins,
            // and its colour is overwritten when it is taken.
            if (!usedOpaque[e] && !free)
                free = e;
            // The strict comparison keeps the lowest index among equally near colours.
            if (usedOpaque[e] && (!nearest || distance(out.palette[e], colour) <
                                                  distance(out.palette[*nearest], colour)))
                nearest = e;
        }
        if (same) {
            moved = static_cast<std::uint8_t>(*same);
        } else if (free) {
            moved = static_cast<std::uint8_t>(*free);
            out.palette[*free] = colour;
        } else {
            // Without a free entry every other index is in use, so `nearest` holds a value here.
            // This is the one case in which opaque pixels change to a different colour.
            moved = static_cast<std::uint8_t>(*nearest); // all 255 others are in use
        }
    }

    out.indices.reserve(indices.size());
    for (const std::uint8_t index : indices) {
        // Both tests look at the index the pixel came with; after the move its alpha could no
        // longer be looked up, because `moved` may name an entry with another alpha.
        if (isTransparent(index)) {
            out.indices.push_back(transparentIndex);
            ++out.counts.transparent;
            continue;
        }
        if (entryAlpha[index] != kOpaque)
            ++out.counts.madeOpaque;
        out.indices.push_back(index == transparentIndex ? moved : index);
    }
    return out;
}

} // namespace pixva
