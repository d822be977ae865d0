// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/palette_file.hpp"

#include "platform/vga_colours.hpp"
#include "platform/video/frame_png.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace pixva {

namespace {
// Reads and writes colour palettes as GIMP text, JASC text or a PNG one pixel high, and converts
// between the six-bit palette and eight-bit colours. Reading goes by the content alone:
// decodeAnyPalette looks at the first bytes or the first line and hands over to one decoder. Each
// decoder returns its colours, or nothing with the reason in `error`. The text decoders work on
// views into the caller's bytes, which must outlive the call, and may return fewer than 256
// colours.
constexpr std::size_t kColours = 256;
constexpr std::string_view kGimpMagic = "GIMP Palette";
constexpr std::string_view kJascMagic = "JASC-PAL";

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

/// The lines of a text file, without their line ends (LF or CR LF).
std::vector<std::string_view> lines(std::string_view text) {
    // Empty lines in the middle are kept, so an index plus one is the line number in the file.
    std::vector<std::string_view> out;
    while (!text.empty()) {
        // Without a further line feed find gives npos, which is cut to the size, so an unended
        // last line still counts. A line feed at the very end adds no empty line after it.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.push_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

/// Three numbers 0 to 255 at the start of a line, separated by blanks; a GIMP line may name
/// the colour after them.
std::optional<Rgb8> colourLine(std::string_view line, bool nameMayFollow) {
    Rgb8 colour{};
    const char* at = line.data();
    const char* const end = line.data() + line.size();
    for (std::size_t k = 0; k < 3; ++k) {
        // from_chars skips no blanks itself.
        while (at < end && isBlank(*at))
            ++at;
        unsigned value = 256;
        const auto [next, error] = std::from_chars(at, end, value);
        // A sign is no part of an unsigned number for from_chars, so "-1" and "+1" fail here, as
        // does a number too large for the type.
        if (error != std::errc{} || next == at || value > 255)
            return std::nullopt;
        // The number must end at a blank or at the line's end, which refuses "12,5,7" and "1.5 0
        // 0" instead of reading only their first digits.
        if (next < end && !isBlank(*next))
            return std::nullopt;
        colour[k] = static_cast<std::uint8_t>(value);
        at = next;
    }
    if (!nameMayFollow &&
        !trimmed(std::string_view(at, static_cast<std::size_t>(end - at))).empty())
        return std::nullopt;
    return colour;
}

std::optional<std::vector<Rgb8>> decodeGimp(const std::vector<std::string_view>& text,
                                            std::string& error) {
    std::vector<Rgb8> colours;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const std::string_view line = trimmed(text[i]);
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") ||
            line.starts_with("Columns:"))
            continue;
        const auto colour = colourLine(line, true);
        if (!colour) {
            error = "line " + std::to_string(i + 1) + " is not a colour of three values 0 to 255";
            return std::nullopt;
        }
        // Tested before adding, so 256 colours pass and the 257th refuses the whole file.
        if (colours.size() == kColours) {
            error = "more than 256 colours";
            return std::nullopt;
        }
        colours.push_back(*colour);
    }
    if (colours.empty()) {
        error = "no colours";
        return std::nullopt;
    }
    return colours;
}

std::optional<std::vector<Rgb8>> decodeJasc(const std::vector<std::string_view>& text,
                                            std::string& error) {
    if (text.size() < 3 || trimmed(text[1]) != "0100") {
        error = "not a JASC palette of version 0100";
        return std::nullopt;
    }
    const std::string_view countText = trimmed(text[2]);
    unsigned count = 0;
    const auto [next, failed] =
        std::from_chars(countText.data(), countText.data() + countText.size(), count);
    // Comparing `next` with the end refuses trailing characters, "256x" for instance, which
    // from_chars alone would accept as 256.
    if (failed != std::errc{} || next != countText.data() + countText.size() || count == 0 ||
        count > kColours) {
        error = "the colour count is not 1 to 256";
        return std::nullopt;
    }
    std::vector<Rgb8> colours;
    for (std::size_t i = 0; i < count; ++i) {
        // A file that ends early gives the same fault as a malformed line. With a count of 16 the
        // colours are text[3] to text[18]; whatever follows is not looked at.
        const auto colour =
            3 + i < text.size() ? colourLine(trimmed(text[3 + i]), false) : std::nullopt;
        if (!colour) {
            error = "colour " + std::to_string(i) + " is missing or not three values 0 to 255";
            return std::nullopt;
        }
        colours.push_back(*colour);
    }
    return colours;
}

std::optional<std::vector<Rgb8>> decodePngPalette(std::span<const std::uint8_t> bytes,
                                                  std::string& error) {
    const std::optional<FrameImage> image = decodePng(bytes);
    if (!image) {
        error = "not a readable PNG";
        return std::nullopt;
    }
    if (image->width != kColours || image->height != 1) {
        error = "a palette PNG is 256 x 1 pixels, not " + std::to_string(image->width) + " x " +
                std::to_string(image->height);
        return std::nullopt;
    }
    // The pixel's position is the colour's number, so equal colours at several places keep their
    // own entries.
    std::vector<Rgb8> colours(kColours);
    for (std::size_t i = 0; i < kColours; ++i)
        colours[i] = {image->rgb[3 * i], image->rgb[3 * i + 1], image->rgb[3 * i + 2]};
    return colours;
}

// Line breaks become "_" too, so a title cannot start a new line in the GIMP file. Bytes from 0x80
// up fail one of the two tests whether char is signed or not.
std::string printableTitle(std::string_view title) {
    std::string out;
    for (const char c : title)
        out.push_back(c >= 0x20 && c < 0x7F ? c : '_');
    return out;
}
} // namespace

// Judges by the ending only, in any letter case; the decoder does not use this answer.
std::optional<PaletteFileFormat> paletteFormatOf(std::string_view fileName) {
    const std::string name = lowerCase(fileName);
    if (name.ends_with(".gpl"))
        return PaletteFileFormat::Gimp;
    if (name.ends_with(".pal"))
        return PaletteFileFormat::Jasc;
    if (name.ends_with(".png"))
        return PaletteFileFormat::Png;
    return std::nullopt;
}

std::vector<std::uint8_t> encodePaletteFile(PaletteFileFormat format,
                                            std::span<const Rgb8, 256> colours,
                                            std::string_view title) {
    if (format == PaletteFileFormat::Png) {
        // Pixel i shows colour i, which is the layout decodePngPalette reads back.
        std::vector<std::uint8_t> indices(kColours);
        for (std::size_t i = 0; i < kColours; ++i)
            indices[i] = static_cast<std::uint8_t>(i);
        return encodeIndexedPng(kColours, 1, indices, colours);
    }
    std::string text;
    // The longest line, "255 255 255", a tab, "Index 255" and the line feed, has 22 characters.
    char line[64];
    if (format == PaletteFileFormat::Gimp) {
        // The reader passes over the Name, Columns and "#" lines, and takes the "Index" text after
        // each colour as its name.
        text = std::string(kGimpMagic) + "\nName: " + printableTitle(title) + "\nColumns: 16\n#\n";
        for (std::size_t i = 0; i < kColours; ++i) {
            std::snprintf(line, sizeof line, "%3u %3u %3u\tIndex %zu\n", colours[i][0],
                          colours[i][1], colours[i][2], i);
            text += line;
        }
    } else {
        // JASC files end their lines with CR LF.
        text = std::string(kJascMagic) + "\r\n0100\r\n256\r\n";
        for (std::size_t i = 0; i < kColours; ++i) {
            std::snprintf(line, sizeof line, "%u %u %u\r\n", colours[i][0], colours[i][1],
                          colours[i][2]);
            text += line;
        }
    }
    return {text.begin(), text.end()};
}

namespace {
std::optional<std::vector<Rgb8>> decodeAnyPalette(std::span<const std::uint8_t> bytes,
                                                  std::string& error) {
    static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The PNG test comes before the bytes are treated as text, and the size is checked first so
    // that the comparison stays inside them.
    if (bytes.size() >= sizeof kPngSignature &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
        return decodePngPalette(bytes, error);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Left in place, the mark would be part of the first line, and neither magic would match.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3); // a UTF-8 byte order mark
    const std::vector<std::string_view> all = lines(text);
    const std::string_view first = all.empty() ? std::string_view{} : trimmed(all[0]);
    if (first == kGimpMagic)
        return decodeGimp(all, error);
    if (first == kJascMagic)
        return decodeJasc(all, error);
    error = "neither a GIMP nor a JASC palette nor a PNG";
    return std::nullopt;
}
} // namespace

Decoded<std::vector<Rgb8>> decodePaletteFile(std::span<const std::uint8_t> bytes) {
    // Stays empty on success: the decoders set it only just before they return nothing.
    std::string error;
    std::optional<std::vector<Rgb8>> colours = decodeAnyPalette(bytes, error);
    return decoded(std::move(colours), std::move(error));
}

std::array<Rgb8, 256> widenPalette(const Palette& sixBit) {
    std::array<Rgb8, 256> out{};
    // Colour i takes bytes 3 * i to 3 * i + 2, so the green of colour 2 is byte 7. The mask keeps
    // the low six bits: a stored 0x7F counts as 63.
    for (std::size_t i = 0; i < kColours; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            out[i][c] = widenSixBit(static_cast<std::uint8_t>(sixBit[3 * i + c] & 63));
    return out;
}

Palette narrowPalette(std::span<const Rgb8> eightBit) {
    Palette out{};
    // Entries past 256 are ignored, and a shorter palette leaves the rest zero, black: 16 colours
    // fill bytes 0 to 47.
    for (std::size_t i = 0; i < std::min(eightBit.size(), kColours); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            out[3 * i + c] = toSixBit(eightBit[i][c]);
    return out;
}

} // namespace pixva
