// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/kitty_encoder.hpp"

#include "platform/video/frame_png.hpp"

#include <array>
#include <optional>
#include <zlib.h>

namespace pixva {

namespace {

// The protocol takes at most this many base64 characters in one command.
constexpr std::size_t kChunkCharacters = 4096;
// 4096 characters carry 3072 bytes. This is a multiple of three, so only the last chunk can end in
// base64 padding.
constexpr std::size_t kChunkBytes = kChunkCharacters / 4 * 3;
constexpr std::size_t kMaxPaletteColours = 256;

/// The image as indices into at most 256 colours, in the order they first occur; nullopt for
/// more colours.
struct IndexedImage {
    // One byte per pixel, which is why the colour count must stop at 256.
    std::vector<std::uint8_t> indices;
    std::vector<PngColour> colours;
};

std::optional<IndexedImage> indexColours(const std::vector<std::uint8_t>& rgba,
                                         std::size_t pixels) {
    // Open addressing over 24-bit colours; four times the slots of the colours kept.
    constexpr std::size_t kSlots = 1024;
    // Keys use only 24 bits, so no colour can equal this marker.
    constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    std::array<std::uint32_t, kSlots> keys;
    std::array<std::uint8_t, kSlots> values{};
    keys.fill(kEmpty);
    IndexedImage image;
    image.indices.resize(pixels);
    // Neighbouring pixels are often equal, so the last colour's index is reused without a lookup.
    // Starting from the marker forces a lookup for the first pixel.
    std::uint32_t lastKey = kEmpty;
    std::uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = rgba.data() + i * 4;
        // Alpha is left out: pixels that differ only there share an index.
        const std::uint32_t key = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        if (key != lastKey) {
            // The multiplication wraps at 32 bits and the shift keeps the top ten, a slot from 0
            // to 1023.
            std::size_t slot = (key * 2654435761u) >> 22 & (kSlots - 1);
            // The probe always ends, since at most 256 of the 1024 slots are ever filled.
            while (keys[slot] != kEmpty && keys[slot] != key)
                slot = (slot + 1) & (kSlots - 1);
            if (keys[slot] == kEmpty) {
                // The 257th distinct colour ends the scan before its index could wrap to 0 in a
                // byte.
                if (image.colours.size() == kMaxPaletteColours)
                    return std::nullopt;
                keys[slot] = key;
                values[slot] = static_cast<std::uint8_t>(image.colours.size());
                image.colours.push_back({p[0], p[1], p[2]});
            }
            lastKey = key;
            lastIndex = values[slot];
        }
        image.indices[i] = lastIndex;
    }
    return image;
}

std::vector<std::uint8_t> indexedPng(const IndexedImage& image, int width, int height) {
    std::vector<std::uint8_t> png;
    // The PNG arrives in pieces that the callback collects. A failed write gives an empty vector,
    // which encodeKitty takes as no picture.
    const bool written = writeIndexedPng(
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), image.indices,
        image.colours, PngEffort::Packed, [&png](std::span<const std::uint8_t> bytes) {
            png.insert(png.end(), bytes.begin(), bytes.end());
            return true;
        });
    return written ? png : std::vector<std::uint8_t>{};
}

/// The fastest deflate level: a picture is sent once, while the user waits for it.
std::vector<std::uint8_t> zlibRgb(const std::vector<std::uint8_t>& rgba, std::size_t pixels) {
    std::vector<std::uint8_t> rgb(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            rgb[i * 3 + c] = rgba[i * 4 + c];
    // compress2 reads `length` as the room in the buffer and overwrites it with the bytes
    // produced, hence the worst-case size first and the resize after.
    uLongf length = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<std::uint8_t> out(length);
    if (compress2(out.data(), &length, rgb.data(), static_cast<uLong>(rgb.size()), 1) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

void appendBase64(std::string& out, const std::uint8_t* data, std::size_t length) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v =
            std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
        out += {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], kDigits[v & 63]};
    }
    // One or two bytes are left over and are filled up with zero bits. The single byte 77 becomes
    // "TQ==", while two bytes give three digits and one "=".
    if (i < length) {
        const bool two = i + 1 < length;
        const std::uint32_t v =
            std::uint32_t{data[i]} << 16 | (two ? std::uint32_t{data[i + 1]} << 8 : 0);
        out += {kDigits[v >> 18], kDigits[v >> 12 & 63], two ? kDigits[v >> 6 & 63] : '=', '='};
    }
}

} // namespace

std::string encodeKitty(const std::vector<std::uint8_t>& rgba, int width, int height,
                        std::uint32_t imageId) {
    if (width <= 0 || height <= 0)
        return {};
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (rgba.size() < pixels * 4)
        return {};
    std::vector<std::uint8_t> payload;
    // Id 0 transmits and shows at once (a=T), with C=1 holding the cursor still. Any other id only
    // stores the image (a=t). q=2 silences the terminal's replies, which would otherwise arrive as
    // input.
    std::string keys =
        (imageId == 0 ? std::string("a=T,q=2,C=1") : "a=t,q=2,i=" + std::to_string(imageId)) +
        ",s=" + std::to_string(width) + ",v=" + std::to_string(height);
    // The format key must match the payload: f=100 is a PNG, f=24 with o=z is raw RGB in a zlib
    // stream.
    if (const auto indexed = indexColours(rgba, pixels)) {
        payload = indexedPng(*indexed, width, height);
        keys += ",f=100";
    } else {
        payload = zlibRgb(rgba, pixels);
        keys += ",f=24,o=z";
    }
    if (payload.empty())
        return {};

    std::string out;
    out.reserve(payload.size() / 3 * 4 + payload.size() / kChunkBytes * 16 + keys.size() + 16);
    // A payload of 7000 bytes goes out as 3072, 3072 and 856, marked m=1, m=1 and m=0. One of
    // exactly 6144 ends with its second chunk, without an empty one after it.
    for (std::size_t at = 0; at < payload.size(); at += kChunkBytes) {
        const std::size_t length = std::min(kChunkBytes, payload.size() - at);
        const bool last = at + length == payload.size();
        out += "\033_G";
        // Only the first command describes the image; the later ones continue it, so no other
        // graphics command may come between them.
        out += at == 0 ? keys : std::string("q=2");
        out += ",";
        out += last ? "m=0;" : "m=1;";
        appendBase64(out, payload.data() + at, length);
        out += "\033\\";
    }
    return out;
}

} // namespace pixva
