// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes of a sixel frame against the renderer library's sixel output for the same image: the
// frame as pixva sends it is decoded again, checked pixel for pixel against the scaled picture,
// and its image handed to the library at the same cell size, with the library's own defaults
// (as its command-line tool uses them). Each row gives both sizes and their ratio; the goal is
// a ratio of at most 1.0 with every pixel exact.
//
// usage: sixel_bench

#include "platform/libraries/chafa_library.hpp"
#include "platform/video/frame_renderer.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace pixva;

/// A sixel image decoded: where its cell is, its size and its RGB pixels in whole percents.
struct SixelImage {
    int column = 0;
    int row = 0;
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 3>> pixels;
};

int percent(int v) {
    return (v * 100 + 127) / 255;
}

std::optional<SixelImage> decodeFrame(const std::string& out) {
    const std::size_t start = out.find("\033P0;1;0q\"1;1;");
    const std::size_t end = out.find("\033\\", start);
    if (start == std::string::npos || end == std::string::npos)
        return std::nullopt;
    SixelImage image;
    const std::size_t move = out.rfind("\033[", start);
    if (move == std::string::npos ||
        std::sscanf(out.c_str() + move, "\033[%d;%dH", &image.row, &image.column) != 2)
        return std::nullopt;
    --image.row;
    --image.column;
    std::size_t i = start + 13;
    const auto number = [&] {
        int n = 0;
        while (out[i] >= '0' && out[i] <= '9')
            n = n * 10 + (out[i++] - '0');
        return n;
    };
    image.width = number();
    ++i;
    image.height = number();
    image.pixels.assign(std::size_t(image.width) * image.height, {-1, -1, -1});
    std::map<int, std::array<int, 3>> registers;
    int colour = 0;
    int x = 0;
    int y = 0;
    while (i < end) {
        const char c = out[i++];
        if (c == '#') {
            colour = number();
            if (out[i] == ';') {
                ++i;
                number();
                for (int& channel : registers[colour]) {
                    ++i;
                    channel = number();
                }
            }
        } else if (c == '$') {
            x = 0;
        } else if (c == '-') {
            x = 0;
            y += 6;
        } else {
            int count = 1;
            char value = c;
            if (c == '!') {
                count = number();
                value = out[i++];
            }
            for (int n = 0; n < count; ++n, ++x)
                for (int bit = 0; bit < 6; ++bit)
                    if (((value - '?') >> bit & 1) && x < image.width && y + bit < image.height)
                        image.pixels[std::size_t(y + bit) * image.width + x] = registers[colour];
        }
    }
    return image;
}

/// The scaled picture's pixels (RGBA) under the decoded image, black beyond the area.
std::vector<std::uint8_t> picturePixels(const SixelImage& image,
                                        const std::vector<std::uint8_t>& area,
                                        const FrameLayout& layout) {
    std::vector<std::uint8_t> out(image.pixels.size() * 4, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int ax = image.column * layout.cellWidth + x;
            const int ay = image.row * layout.cellHeight + y;
            std::uint8_t* target = &out[(std::size_t(y) * image.width + x) * 4];
            target[3] = 0xFF;
            if (ax < layout.areaWidth && ay < layout.areaHeight)
                std::copy_n(&area[(std::size_t(ay) * layout.areaWidth + ax) * 4], 3, target);
        }
    return out;
}

long wrongPixels(const SixelImage& image, const std::vector<std::uint8_t>& rgba) {
    long wrong = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::array<int, 3> want{percent(rgba[i * 4]), percent(rgba[i * 4 + 1]),
                                      percent(rgba[i * 4 + 2])};
        wrong += image.pixels[i] != want ? 1 : 0;
    }
    return wrong;
}

/// The library's sixel bytes for the same pixels and cells: at its defaults, or `flat` as
/// pixva's symbols use it (no dithering, no preprocessing, the median colour).
std::size_t librarySixelBytes(const SixelImage& image, const std::vector<std::uint8_t>& rgba,
                              const FrameLayout& layout, bool flat) {
    const ChafaLibrary* chafa = chafaLibrary();
    // Whole cells, black below and right of the image: the library then does not resample.
    const int columns = (image.width + layout.cellWidth - 1) / layout.cellWidth;
    const int rows = (image.height + layout.cellHeight - 1) / layout.cellHeight;
    const int width = columns * layout.cellWidth;
    const int height = rows * layout.cellHeight;
    std::vector<std::uint8_t> cells(std::size_t(width) * height * 4, 0);
    for (std::size_t i = 3; i < cells.size(); i += 4)
        cells[i] = 0xFF;
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&rgba[std::size_t(y) * image.width * 4], std::size_t(image.width) * 4,
                    &cells[std::size_t(y) * width * 4]);
    ChafaCanvasConfig* config = chafa->canvasConfigNew();
    chafa->setGeometry(config, columns, rows);
    chafa->setCellGeometry(config, layout.cellWidth, layout.cellHeight);
    chafa->setPixelMode(config, CHAFA_PIXEL_MODE_SIXELS);
    if (flat) {
        chafa->setDitherMode(config, CHAFA_DITHER_MODE_NONE);
        chafa->setPreprocessingEnabled(config, FALSE);
        chafa->setColorExtractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
        chafa->setWorkFactor(config, 1.0f);
    }
    ChafaCanvas* canvas = chafa->canvasNew(config);
    chafa->drawAllPixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, cells.data(), width, height,
                         width * 4);
    ChafaTermInfo* info = chafa->termDbGetFallbackInfo(chafa->termDbGetDefault());
    GString* printed = chafa->canvasPrint(canvas, info);
    const std::size_t bytes = printed->len;
    chafa->stringFree(printed, TRUE);
    chafa->termInfoUnref(info);
    chafa->canvasUnref(canvas);
    chafa->canvasConfigUnref(config);
    return bytes;
}

FrameImage picture(std::uint16_t width, std::uint16_t height, int colours, bool noisy) {
    FrameImage f;
    f.width = width;
    f.height = height;
    f.rgb.resize(std::size_t(width) * height * 3);
    std::uint32_t noise = 12345;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // Flat shapes: bands and discs; noisy: a few colours' noise on top.
            int index = int((x / 24 + y / 16) +
                            ((x - 160) * (x - 160) + (y - 100) * (y - 100) < 3600 ? 3 : 0));
            if (noisy)
                index += int((noise >> 16) & 7);
            index %= colours;
            std::uint8_t* p = &f.rgb[(y * width + x) * 3];
            // Six-bit palette values widened to eight bits, as the card shows them.
            p[0] = std::uint8_t((index * 13 % 64) * 255 / 63);
            p[1] = std::uint8_t((index * 29 % 64) * 255 / 63);
            p[2] = std::uint8_t((index * 47 % 64) * 255 / 63);
        }
    return f;
}

} // namespace

int main() {
    if (!chafaLibrary()) {
        std::fprintf(stderr, "sixel_bench: %s cannot be loaded\n", kChafaSoname);
        return 1;
    }
    struct Picture {
        const char* name;
        FrameImage frame;
    } const pictures[] = {
        {"320x200, 4 colours, flat", picture(320, 200, 4, false)},
        {"320x200, 16 colours, flat", picture(320, 200, 16, false)},
        {"320x200, 256 colours, noisy", picture(320, 200, 256, true)},
        {"640x480, 64 colours, noisy", picture(640, 480, 64, true)},
        {"1024x768, 256 colours, noisy", picture(1024, 768, 256, true)},
    };
    struct Window {
        const char* name;
        TerminalArea area;
    } const windows[] = {
        {"80x24 of 10x21", {80, 24, 804, 504}},
        {"100x32 of 13x27", {100, 32, 1304, 868}},
        {"160x50 of 10x20", {160, 50, 1604, 1004}},
    };
    const SixelLimits xterm{1000, 1000, 1024};
    std::printf("%-32s %-16s %9s %9s %6s %9s %6s %s\n", "picture", "window", "pixva", "library",
                "ratio", "flat", "ratio", "exact");
    double worst = 0;
    for (const Picture& p : pictures)
        for (const Window& w : windows) {
            const std::string out = renderFrame(p.frame, TerminalGraphics::Sixel, w.area, xterm);
            const FrameLayout layout =
                layoutFrame(p.frame.width, p.frame.height, TerminalGraphics::Sixel, w.area, xterm);
            const auto image = decodeFrame(out);
            if (!image) {
                std::printf("%-34s %-16s no sixel image\n", p.name, w.name);
                return 1;
            }
            const auto rgba = picturePixels(*image, scaledArea(p.frame, layout), layout);
            const long wrong = wrongPixels(*image, rgba);
            const std::size_t ours = out.find("\033\\") + 2 - out.find("\033P");
            const std::size_t theirs = librarySixelBytes(*image, rgba, layout, false);
            const std::size_t flat = librarySixelBytes(*image, rgba, layout, true);
            const double ratio = double(ours) / double(theirs);
            const double flatRatio = double(ours) / double(flat);
            worst = std::max({worst, ratio, flatRatio});
            std::printf("%-32s %-16s %9zu %9zu %6.3f %9zu %6.3f %s\n", p.name, w.name, ours, theirs,
                        ratio, flat, flatRatio,
                        wrong == 0 ? "yes" : (std::to_string(wrong) + " pixels differ").c_str());
        }
    std::printf("largest ratio %.3f (goal: at most 1.0)\n", worst);
    return 0;
}
