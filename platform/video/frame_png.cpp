// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/frame_png.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace pixva {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// Errors end up as a failed result, not as text on stderr.
[[noreturn]] void quietError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void quietWarning(png_structp, png_const_charp) {}

struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void takeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->bytes.size() - source->at)
        png_error(png, "truncated");
    std::memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
}

void toSink(png_structp png, png_bytep data, png_size_t length) {
    const auto* sink = static_cast<const ByteSink*>(png_get_io_ptr(png));
    if (!(*sink)(std::span<const std::uint8_t>(data, length)))
        png_error(png, "write");
}

} // namespace

namespace {
/// The libpng calls in a frame of their own that only reads its parameters, so that nothing
/// longjmp may clobber is live in the caller.
bool writeIndexedRows(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
                      const std::uint8_t* indices, const png_color* plte, int plteSize,
                      const png_byte* trns, int trnsSize, PngEffort effort, const ByteSink* sink) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, const_cast<ByteSink*>(sink), toSink, flushNothing);
    int bitDepth = 8;
    if (effort == PngEffort::Packed)
        while (bitDepth > 1 && (1 << (bitDepth / 2)) >= plteSize)
            bitDepth /= 2;
    png_set_IHDR(png, info, width, height, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, plte, plteSize);
    if (trnsSize > 0)
        png_set_tRNS(png, info, trns, trnsSize, nullptr);
    if (effort == PngEffort::Fastest) {
        // Indexed rows gain nothing from filters; the fastest deflate level keeps a frame well
        // inside the display time budget.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    if (effort == PngEffort::Packed) {
        // A picture scaled by a whole factor repeats each row: against the row above it is all
        // zeros. At a byte a pixel, runs are then most of what deflate finds: looking for them
        // alone takes a fifth of the default's time, and dithered rows still shrink.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        if (bitDepth == 8)
            png_set_compression_strategy(png, Z_RLE);
    }
    png_write_info(png, info);
    if (bitDepth < 8)
        png_set_packing(png); // rows of one byte a pixel in, packed on the way out
    for (std::size_t y = 0; y < height; ++y)
        png_write_row(png, indices + y * width);
    png_write_end(png, nullptr);
    return true;
}
} // namespace

bool writeIndexedPng(std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> indices, std::span<const PngColour> colours,
                     PngEffort effort, const ByteSink& sink,
                     std::optional<std::uint8_t> transparent) {
    // PNG has no empty pictures.
    if (width == 0 || height == 0 || colours.empty() || colours.size() > 256 ||
        indices.size() != static_cast<std::uint64_t>(width) * height ||
        (transparent && *transparent >= colours.size()))
        return false;
    // tRNS lists the entries up to the last one not opaque.
    std::vector<png_byte> trns;
    if (transparent) {
        trns.assign(std::size_t{*transparent} + 1, 255);
        trns.back() = 0;
    }
    std::vector<png_color> plte(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        plte[i] = {colours[i][0], colours[i][1], colours[i][2]};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    const bool written =
        info && writeIndexedRows(png, info, width, height, indices.data(), plte.data(),
                                 static_cast<int>(plte.size()), trns.data(),
                                 static_cast<int>(trns.size()), effort, &sink);
    png_destroy_write_struct(&png, &info);
    return written;
}

bool writeIndexedPng(const Framebuffer& framebuffer, const ByteSink& sink,
                     std::optional<std::uint8_t> transparent) {
    if (!framebuffer.graphicsMode())
        return false;
    std::array<PngColour, kPaletteColours> colours{};
    const auto& palette = framebuffer.palette();
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {widenSixBit(palette[3 * i]), widenSixBit(palette[3 * i + 1]),
                      widenSixBit(palette[3 * i + 2])};
    const auto frame = framebuffer.frame();
    const std::size_t pixels = std::size_t{framebuffer.width()} * framebuffer.height();
    return writeIndexedPng(static_cast<std::uint32_t>(framebuffer.width()),
                           static_cast<std::uint32_t>(framebuffer.height()),
                           frame.first(std::min(pixels, frame.size())), colours, PngEffort::Fastest,
                           sink, transparent);
}

std::vector<std::uint8_t> encodePng(const FrameImage& frame) {
    std::vector<std::uint8_t> out;
    if (frame.empty() || frame.rgb.size() < std::size_t{frame.width} * frame.height * 3)
        return out;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png)
        return out;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Speed over size: one cheap filter and the fastest deflate level keep a 1024 x 768 frame
    // well inside the display time budget.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    const std::size_t rowBytes = std::size_t{frame.width} * 3;
    for (std::size_t y = 0; y < frame.height; ++y)
        png_write_row(png, frame.rgb.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::optional<FrameImage> decodePng(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return std::nullopt;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    FrameImage image;
    Source source{bytes};
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &source, takeBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        png_error(png, "size");
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 3)
        png_error(png, "layout");
    image.width = static_cast<std::uint16_t>(width);
    image.height = static_cast<std::uint16_t>(height);
    image.rgb.resize(std::size_t{width} * height * 3);
    for (std::size_t y = 0; y < height; ++y)
        png_read_row(png, image.rgb.data() + y * std::size_t{width} * 3, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

} // namespace pixva
