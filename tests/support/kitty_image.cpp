// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/kitty_image.hpp"

#include "platform/video/frame_png.hpp"

#include <cstdlib>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace pixva::test {

namespace {

// Decodes the first image transmission in terminal output into RGB pixels. decodeKittyImage walks
// the escape sequences, gathers the decoded bytes of every chunk up to the last, and then reads
// format and size from the keys of the first command. PNG data goes to decodePng; raw data is
// inflated if its keys say so and must then match the stated size exactly. Each failed check gives
// an empty result, not a partly filled image.
std::vector<std::uint8_t> base64(std::string_view text) {
    std::vector<std::uint8_t> out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+')
            digit = 62;
        else if (c == '/')
            digit = 63;
        // Characters outside the alphabet, the padding = among them, add no bits.
        if (digit < 0)
            continue;
        value = (value << 6) | unsigned(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t(value >> bits));
        }
    }
    return out;
}

/// The value of `key` in keys such as a=T,f=100; empty when missing.
std::string keyValue(const std::string& keys, std::string_view key) {
    for (std::size_t k = 0; k < keys.size();) {
        const std::size_t comma = std::min(keys.find(',', k), keys.size());
        const std::string_view pair = std::string_view(keys).substr(k, comma - k);
        // The = must follow the key directly, so looking for s does not match a longer key that
        // merely starts with s.
        if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=')
            return std::string(pair.substr(key.size() + 1));
        k = comma + 1;
    }
    return {};
}

} // namespace

std::optional<KittyImage> decodeKittyImage(const std::string& out) {
    KittyImage result;
    std::vector<std::uint8_t> bytes;
    bool found = false;
    for (std::size_t i = out.find("\033_G"); i != std::string::npos;
         i = out.find("\033_G", i + 1)) {
        const std::size_t end = out.find("\033\\", i);
        // A command without its terminator makes the whole result empty, even if earlier chunks
        // were complete.
        if (end == std::string::npos)
            return std::nullopt;
        const std::string chunk = out.substr(i + 3, end - i - 3);
        const std::size_t semicolon = chunk.find(';');
        const std::string keys = chunk.substr(0, semicolon);
        // Commands with a=d delete images and carry none, so they neither start a transmission nor
        // end one.
        if (keyValue(keys, "a") == "d")
            continue;
        // Format, size and compression are taken from the first chunk alone; the keys of later
        // chunks are looked at just for a and m.
        if (!found) {
            found = true;
            result.start = i;
            result.keys = keys;
        }
        if (semicolon != std::string::npos) {
            const std::string_view data = std::string_view(chunk).substr(semicolon + 1);
            result.payload += data.size();
            const auto decoded = base64(data);
            bytes.insert(bytes.end(), decoded.begin(), decoded.end());
        }
        // A chunk without an m key also counts as the last.
        if (keyValue(keys, "m") != "1")
            break; // the last chunk
    }
    if (!found)
        return std::nullopt;
    // atoi gives 0 for the empty string of a missing key, so 0 means "not given" in the checks
    // below.
    const int format = std::atoi(keyValue(result.keys, "f").c_str());
    const int width = std::atoi(keyValue(result.keys, "s").c_str());
    const int height = std::atoi(keyValue(result.keys, "v").c_str());
    if (format == 100) {
        auto png = decodePng(bytes);
        // Any size given along must be the PNG's own, or the terminal would be told two.
        if (!png || (width != 0 && png->width != width) || (height != 0 && png->height != height))
            return std::nullopt;
        result.image = std::move(*png);
        return result;
    }
    if ((format != 32 && format != 24) || width <= 0 || height <= 0)
        return std::nullopt;
    // Bytes per pixel: a 2 by 2 image needs 16 bytes in format 32 and 12 in format 24.
    const std::size_t step = format == 32 ? 4 : 3;
    if (keyValue(result.keys, "o") == "z") {
        std::vector<std::uint8_t> raw(std::size_t(width) * height * step);
        uLongf length = static_cast<uLongf>(raw.size());
        if (uncompress(raw.data(), &length, bytes.data(), static_cast<uLong>(bytes.size())) !=
                Z_OK ||
            length != raw.size())
            return std::nullopt;
        bytes = std::move(raw);
    }
    if (bytes.size() != std::size_t(width) * height * step)
        return std::nullopt;
    result.image.width = std::uint16_t(width);
    result.image.height = std::uint16_t(height);
    // Copies three bytes of each pixel; with a step of 4 the alpha byte is passed over.
    for (std::size_t i = 0; i < bytes.size(); i += step)
        result.image.rgb.insert(result.image.rgb.end(), bytes.begin() + std::ptrdiff_t(i),
                                bytes.begin() + std::ptrdiff_t(i + 3));
    return result;
}

} // namespace pixva::test
