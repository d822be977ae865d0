// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/indexed_png.hpp"

#include <png.h>

namespace pixva {

namespace {
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// Errors end up as an empty result, not as text on stderr.
[[noreturn]] void quietError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void quietWarning(png_structp, png_const_charp) {}

/// The libpng calls in a frame of their own that only reads its parameters, so that nothing
/// longjmp may clobber is live here; libpng does not inline into a caller of setjmp either.
bool writeIndexedRows(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
                      const std::uint8_t* indices, const png_color* plte, int plteSize,
                      std::vector<std::uint8_t>* out) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, plte, plteSize);
    png_write_info(png, info);
    for (std::size_t y = 0; y < height; ++y)
        png_write_row(png, indices + y * width);
    png_write_end(png, nullptr);
    return true;
}
} // namespace

std::vector<std::uint8_t> encodeIndexedPng(std::uint32_t width, std::uint32_t height,
                                           std::span<const std::uint8_t> indices,
                                           std::span<const Rgb8> colours) {
    std::vector<std::uint8_t> out;
    // PNG has no empty pictures.
    if (width == 0 || height == 0 || colours.empty() || colours.size() > 256 ||
        indices.size() != static_cast<std::uint64_t>(width) * height)
        return out;
    std::vector<png_color> plte(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        plte[i] = {colours[i][0], colours[i][1], colours[i][2]};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png)
        return out;
    png_infop info = png_create_info_struct(png);
    const bool written = info && writeIndexedRows(png, info, width, height, indices.data(),
                                                  plte.data(), static_cast<int>(plte.size()), &out);
    png_destroy_write_struct(&png, &info);
    if (!written)
        out.clear();
    return out;
}

} // namespace pixva
