// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/picture.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/bitmap_check.hpp"
#include "resource/bitmap_picture.hpp"
#include "resource/colour_table.hpp"
#include "resource/format.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

namespace pixva {

namespace {
// Reads a picture file into a Picture, and builds the bytes of an 8-bit bitmap from indexed
// pixels. readPicture goes through readAnyPicture, which tests the first eight bytes: a PNG
// signature leads to readPng, anything else to readTrueColourBitmap, which opens the path again
// and passes 8-bit bitmaps on to readEightBitPicture. Palette PNGs fill indices, palette and
// paletteAlpha; other PNGs and true-colour bitmaps fill rgba. A failure travels as an empty
// optional with its reason in error. indexedToRgba and encodeIndexedBitmap work on memory alone.
constexpr std::size_t kPngSignatureBytes = 8;

/// libpng reports through longjmp; the message is kept for the caller.
struct PngErrors {
    std::string message;
};

// libpng requires that an error handler does not return, so this one copies the message and jumps
// to the setjmp in readPng, which frees the libpng structures and returns false.
void pngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    if (errors)
        errors->message = message;
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr; a warning neither stops the read nor
// reaches the caller.
void pngWarning(png_structp, png_const_charp) {}

/// Reads a whole PNG. Kept apart from C++ objects with destructors between setjmp and the
/// reads, as longjmp skips them; the vectors are owned by the caller.
bool readPng(std::FILE* file, Picture& picture, PngErrors& errors, const PictureLimits& limits) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // Any size the format allows is read up to the header, so that a picture too large is
    // refused with its size rather than by libpng's limit.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32. This must stay
    // the same test as in pictureTooLarge: readAnyPicture relies on that to refuse a picture
    // returned here with a size but no pixels.
    if (picture.width > limits.width || picture.height > limits.height ||
        std::uint64_t{picture.width} * picture.height > limits.pixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true; // the caller refuses it by its size
    }
    picture.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    if (picture.indexed) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        for (int i = 0; i < count && i < 256; ++i)
            picture.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        // tRNS may list fewer entries than the palette, so all start opaque: with 16 colours and 3
        // alpha values, entries 3 to 15 keep 255.
        picture.paletteAlpha.assign(picture.palette.size(), 255);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha)
            for (int i = 0; i < alphaCount && i < count && i < 256; ++i)
                picture.paletteAlpha[static_cast<std::size_t>(i)] = alpha[i];
        // A 4-bit row of 5 pixels takes 3 bytes as stored and 5 once unpacked, the length the row
        // check below expects.
        if (depth < 8)
            png_set_packing(png); // one index a byte, the values unchanged
    } else {
        png_set_expand(png); // grey below 8 bits, tRNS to alpha
        png_set_strip_16(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        // Takes effect only where the steps above left no alpha channel, so grey, colour and tRNS
        // pictures all end as four bytes a pixel.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Has png_read_image merge the passes of an interlaced file into full rows; it must be set
    // before png_read_update_info.
    png_set_interlace_handling(png);
    // Brings info in line with the conversions, so that png_get_rowbytes counts converted rows: 10
    // pixels of 16-bit RGB go from 60 bytes to 40.
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const std::size_t pixelBytes = picture.indexed ? 1 : 4;
    if (rowBytes != picture.width * pixelBytes)
        png_error(png, "unexpected row layout");
    std::vector<std::uint8_t>& pixels = picture.indexed ? picture.indices : picture.rgba;
    pixels.assign(rowBytes * picture.height, 0);
    rows.resize(picture.height);
    // These pointers lead into pixels, which must not be resized until png_read_image is done.
    for (std::uint32_t y = 0; y < picture.height; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its last row still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::optional<Picture> readTrueColourBitmap(const std::string& path, std::string& error,
                                            const PictureLimits& limits) {
    FileStream file(path, "rb");
    const auto header = file ? readBitmapHeader(file) : std::nullopt;
    if (!header || header->bfType != kBitmapSignature) {
        error = "not a PNG or bitmap file";
        return std::nullopt;
    }
    if (header->biBitCount == 8)
        return readEightBitPicture(file, *header, error);
    if ((header->biBitCount != 24 && header->biBitCount != 32) ||
        header->biCompression != kUncompressed) {
        error = "a bitmap of " + std::to_string(header->biBitCount) +
                " bits per pixel, compression " + std::to_string(header->biCompression) +
                "; only uncompressed 24- and 32-bit bitmaps are imported";
        return std::nullopt;
    }
    Picture picture;
    picture.width = header->biWidth;
    picture.height = bitmapHeight(*header);
    if (pictureTooLarge(picture.width, picture.height, error, limits))
        return std::nullopt;
    const std::size_t pixelBytes = header->biBitCount / 8u;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as 16.
    const std::size_t stride = (picture.width * pixelBytes + 3) / 4 * 4;
    std::vector<std::uint8_t> row(stride);
    picture.rgba.assign(static_cast<std::size_t>(picture.width) * picture.height * 4, 0);
    for (std::uint32_t k = 0; k < picture.height; ++k) {
        // File row k is picture row k when stored top-down, else counted from the bottom.
        const std::uint32_t y = isTopDown(*header) ? k : picture.height - 1 - k;
        // Each row is sought on its own because only its pixel bytes are read; padding missing
        // after the last row is therefore no error.
        if (!file.seek(header->bfOffBits + k * stride) ||
            !file.read(std::span(row.data(), picture.width * pixelBytes))) {
            error = "shorter than its pixels";
            return std::nullopt;
        }
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* in = &row[x * pixelBytes];
            std::uint8_t* out =
                &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            // Bitmaps store blue, green, red; Picture holds red first.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255; // the fourth byte of a 32-bit pixel is unused in this form
        }
    }
    return picture;
}
} // namespace

bool pictureTooLarge(std::uint32_t width, std::uint32_t height, std::string& error,
                     const PictureLimits& limits) {
    if (width <= limits.width && height <= limits.height &&
        std::uint64_t{width} * height <= limits.pixels)
        return false;
    error = "larger than " + std::to_string(limits.width) + " x " + std::to_string(limits.height);
    // The pixel limit is named only when it is tighter than width x height. Under kSheetLimits a
    // 5000 x 4000 picture gives "larger than 65535 x 65535 or 16777216 pixels (5000 x 4000)".
    if (limits.pixels < std::uint64_t{limits.width} * limits.height)
        error += " or " + std::to_string(limits.pixels) + " pixels";
    error += " (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return true;
}

namespace {
std::optional<Picture> readAnyPicture(const std::string& path, std::string& error,
                                      const PictureLimits& limits) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot be opened";
        return std::nullopt;
    }
    std::array<std::uint8_t, kPngSignatureBytes> signature{};
    const std::size_t got = std::fread(signature.data(), 1, signature.size(), file);
    // A file shorter than the signature also goes to the bitmap reader, which supplies the error.
    if (got != signature.size() || png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
        std::fclose(file);
        return readTrueColourBitmap(path, error, limits);
    }
    // readPng does not tell libpng that signature bytes were consumed, so reading must restart at
    // byte 0.
    std::rewind(file);
    Picture picture;
    PngErrors errors;
    const bool read = readPng(file, picture, errors, limits);
    std::fclose(file);
    if (!read) {
        // The message is empty when readPng failed without the error handler, as when a libpng
        // structure could not be created.
        error = "damaged PNG" + (errors.message.empty() ? "" : ": " + errors.message);
        return std::nullopt;
    }
    if (pictureTooLarge(picture.width, picture.height, error, limits))
        return std::nullopt;
    if (picture.indexed && picture.palette.empty()) {
        error = "palette PNG without a palette";
        return std::nullopt;
    }
    return picture;
}

} // namespace

Decoded<Picture> readPicture(const std::string& path, const PictureLimits& limits) {
    std::string error;
    std::optional<Picture> picture = readAnyPicture(path, error, limits);
    return decoded(std::move(picture), std::move(error));
}

std::vector<std::uint8_t> indexedToRgba(const Picture& picture) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(picture.indices.size() * 4);
    for (const std::uint8_t index : picture.indices) {
        // A palette may be shorter than 256, so index 20 with 16 colours gets a default Rgb8,
        // opaque. Only the palette's size is tested: paletteAlpha must be as long.
        const bool known = index < picture.palette.size();
        const Rgb8 colour = known ? picture.palette[index] : Rgb8{};
        rgba.insert(rgba.end(), colour.begin(), colour.end());
        rgba.push_back(known ? picture.paletteAlpha[index] : 255);
    }
    return rgba;
}

// indices must hold at least width x height bytes, top row first, as the row copy does not check
// it. The file size must fit the header's 32-bit fields.
std::vector<std::uint8_t> encodeIndexedBitmap(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> indices,
                                              std::span<const Rgb8> colours) {
    const std::uint32_t stride = (width + 3) / 4 * 4;
    BmpHeader header;
    header.bfType = kBitmapSignature;
    header.bfOffBits = kExportPixelOffset;
    header.bfSize = kExportPixelOffset + stride * height;
    header.biSize = kInfoHeaderSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = kUncompressed;
    header.biSizeImage = stride * height;
    const auto head = header.encode();
    // The zero fill supplies the row padding, the fourth byte of each colour entry and the entries
    // beyond the given colours.
    std::vector<std::uint8_t> out(header.bfSize, 0);
    std::copy(head.begin(), head.end(), out.begin());
    for (std::size_t i = 0; i < colours.size() && i < 256; ++i) {
        std::uint8_t* entry = &out[kBitmapColourTableOffset + 4 * i];
        entry[0] = colours[i][2];
        entry[1] = colours[i][1];
        entry[2] = colours[i][0];
    }
    for (std::uint32_t k = 0; k < height; ++k) {
        const std::uint32_t y = height - 1 - k; // bottom row first
        // Copies width bytes but advances by stride: at width 5, each row is 5 indices and 3 zero
        // bytes.
        std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                    out.begin() + kExportPixelOffset + static_cast<std::ptrdiff_t>(k) * stride);
    }
    return out;
}

} // namespace pixva
