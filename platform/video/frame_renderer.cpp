// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/frame_renderer.hpp"

#include <chafa.h>

#include <algorithm>
#include <memory>

namespace pixva {

namespace {

// Most terminals that do not report their pixel size have cells of about this shape.
constexpr int kFallbackCellWidth = 10;
constexpr int kFallbackCellHeight = 20;

constexpr const char* kHome = "\033[0m\033[?25l\033[H\033[2J";
// Capital A: the placements on screen and the image data behind them.
constexpr const char* kKittyDeleteAll = "\033_Ga=d,d=A\033\\";

struct CanvasConfigDeleter {
    void operator()(ChafaCanvasConfig* c) const { chafa_canvas_config_unref(c); }
};
struct CanvasDeleter {
    void operator()(ChafaCanvas* c) const { chafa_canvas_unref(c); }
};
struct SymbolMapDeleter {
    void operator()(ChafaSymbolMap* m) const { chafa_symbol_map_unref(m); }
};
struct TermInfoDeleter {
    void operator()(ChafaTermInfo* t) const { chafa_term_info_unref(t); }
};
struct GStringDeleter {
    void operator()(GString* s) const { g_string_free(s, TRUE); }
};

ChafaPixelMode pixelMode(TerminalGraphics graphics) {
    switch (graphics) {
    case TerminalGraphics::Kitty:
        return CHAFA_PIXEL_MODE_KITTY;
    case TerminalGraphics::Sixel:
        return CHAFA_PIXEL_MODE_SIXELS;
    case TerminalGraphics::Iterm2:
        return CHAFA_PIXEL_MODE_ITERM2;
    default:
        return CHAFA_PIXEL_MODE_SYMBOLS;
    }
}

/// The frame grown to whole cells, the new area in colour 0.
std::vector<std::uint8_t> padToCells(const FrameImage& frame, int width, int height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < out.size(); i += 3)
        std::copy(frame.background.begin(), frame.background.end(), out.begin() + i);
    const std::size_t rowBytes = std::size_t{frame.width} * 3;
    for (std::size_t y = 0; y < frame.height; ++y)
        std::copy_n(frame.rgb.begin() + y * rowBytes, rowBytes,
                    out.begin() + y * std::size_t(width) * 3);
    return out;
}

/// Line feeds of the symbol rows also return the carriage, whatever the tty's output flags.
std::string withCarriageReturns(const char* text, std::size_t length) {
    std::string out;
    out.reserve(length + length / 64);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n')
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

FrameLayout layoutFrame(std::uint16_t width, std::uint16_t height, TerminalGraphics graphics,
                        const TerminalArea& area) {
    FrameLayout layout;
    const int columns = std::max(area.columns, 1);
    const int rows = std::max(area.rows - 1, 1);
    layout.cellWidth = kFallbackCellWidth;
    layout.cellHeight = kFallbackCellHeight;
    if (area.widthPixels >= area.columns && area.heightPixels >= area.rows && area.columns > 0 &&
        area.rows > 0) {
        layout.cellWidth = std::max(area.widthPixels / area.columns, 1);
        layout.cellHeight = std::max(area.heightPixels / area.rows, 1);
    }
    if (width == 0 || height == 0)
        return layout;

    if (!isPixelGraphics(graphics)) {
        gint w = columns;
        gint h = rows;
        const auto fontRatio =
            static_cast<gfloat>(layout.cellWidth) / static_cast<gfloat>(layout.cellHeight);
        chafa_calc_canvas_geometry(width, height, &w, &h, fontRatio, TRUE, FALSE);
        layout.columns = std::clamp(w, 1, columns);
        layout.rows = std::clamp(h, 1, rows);
        return layout;
    }

    const long availableWidth = long{columns} * layout.cellWidth;
    const long availableHeight = long{rows} * layout.cellHeight;
    if (width <= availableWidth && height <= availableHeight) {
        layout.ownSize = true;
        layout.columns = (width + layout.cellWidth - 1) / layout.cellWidth;
        layout.rows = (height + layout.cellHeight - 1) / layout.cellHeight;
        // Sixel images are cut to a multiple of six pixel rows; one more cell row where that
        // would cost rows of the frame.
        const auto sixelRows = [&] { return layout.rows * layout.cellHeight / 6 * 6; };
        if (graphics == TerminalGraphics::Sixel && sixelRows() < height && layout.rows < rows)
            ++layout.rows;
        return layout;
    }
    // Scale by the tighter of the two ratios; whole cells below the scaled size.
    const double scale = std::min(double(availableWidth) / width, double(availableHeight) / height);
    layout.columns = std::clamp(static_cast<int>(width * scale) / layout.cellWidth, 1, columns);
    layout.rows = std::clamp(static_cast<int>(height * scale) / layout.cellHeight, 1, rows);
    return layout;
}

std::string clearFrameSequence(TerminalGraphics graphics) {
    std::string out;
    if (graphics == TerminalGraphics::Kitty)
        out += kKittyDeleteAll;
    out += "\033[0m\033[H\033[2J";
    return out;
}

std::string renderFrame(const FrameImage& frame, TerminalGraphics graphics,
                        const TerminalArea& area) {
    std::string out;
    if (graphics == TerminalGraphics::Kitty)
        out += kKittyDeleteAll;
    out += kHome;
    if (frame.empty())
        return out;

    const FrameLayout layout = layoutFrame(frame.width, frame.height, graphics, area);
    std::vector<std::uint8_t> padded;
    const std::uint8_t* pixels = frame.rgb.data();
    int sourceWidth = frame.width;
    int sourceHeight = frame.height;
    if (layout.ownSize) {
        sourceWidth = layout.columns * layout.cellWidth;
        sourceHeight = layout.rows * layout.cellHeight;
        // The sixel canvas is a multiple of six rows high; a source of that height is not
        // rescaled.
        if (graphics == TerminalGraphics::Sixel && sourceHeight / 6 * 6 >= frame.height)
            sourceHeight = sourceHeight / 6 * 6;
        padded = padToCells(frame, sourceWidth, sourceHeight);
        pixels = padded.data();
    }

    std::unique_ptr<ChafaCanvasConfig, CanvasConfigDeleter> config(chafa_canvas_config_new());
    chafa_canvas_config_set_geometry(config.get(), layout.columns, layout.rows);
    chafa_canvas_config_set_cell_geometry(config.get(), layout.cellWidth, layout.cellHeight);
    chafa_canvas_config_set_pixel_mode(config.get(), pixelMode(graphics));
    // Palette art has few colours: dithering would only add noise to flat areas.
    chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_canvas_mode(config.get(), graphics == TerminalGraphics::Symbols256
                                                          ? CHAFA_CANVAS_MODE_INDEXED_256
                                                          : CHAFA_CANVAS_MODE_TRUECOLOR);
    std::unique_ptr<ChafaSymbolMap, SymbolMapDeleter> symbols(chafa_symbol_map_new());
    chafa_symbol_map_add_by_tags(
        symbols.get(),
        static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config.get(), symbols.get());

    std::unique_ptr<ChafaCanvas, CanvasDeleter> canvas(chafa_canvas_new(config.get()));
    chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGB8, pixels, sourceWidth, sourceHeight,
                                 sourceWidth * 3);

    // Every sequence the pixel protocols need; the protocol itself was chosen above.
    std::unique_ptr<ChafaTermInfo, TermInfoDeleter> termInfo(
        chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
    std::unique_ptr<GString, GStringDeleter> printed(
        chafa_canvas_print(canvas.get(), termInfo.get()));
    if (isPixelGraphics(graphics))
        out.append(printed->str, printed->len);
    else
        out += withCarriageReturns(printed->str, printed->len);
    out += "\033[0m";
    return out;
}

} // namespace pixva
