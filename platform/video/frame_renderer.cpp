// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/frame_renderer.hpp"

#include "platform/libraries/chafa_library.hpp"
#include "platform/video/kitty_encoder.hpp"
#include "platform/video/kitty_placeholders.hpp"
#include "platform/video/sixel_encoder.hpp"

#include <algorithm>
#include <memory>
#include <string>

namespace pixva {

namespace {

// Most terminals that do not report their pixel size have cells of about this shape.
constexpr int kFallbackCellWidth = 10;
constexpr int kFallbackCellHeight = 20;
// Symbols are chosen from 8 x 8 samples of each cell.
constexpr int kSymbolSamples = 8;

// Black by its RGB value: colour 0 of the terminal's palette and its default background may be
// anything. Only a terminal without 24-bit colours gets the 256-colour cube's black.
constexpr const char* kBlackTrueColour = "\033[0;48;2;0;0;0m";
constexpr const char* kBlack256 = "\033[0;48;5;16m";
constexpr const char* kBlack16 = "\033[0;40m";
constexpr const char* kHideAndClear = "\033[?25l\033[H\033[2J";
// Capital A: the placements on screen and the image data behind them.
constexpr const char* kKittyDeleteAll = "\033_Ga=d,d=A\033\\";
// The image behind the placeholder cells past tmux: its id is their foreground colour of the
// 256-colour palette, which tmux passes on unchanged to a client that has those colours.
constexpr std::uint8_t kPlaceholderImageId = 254;

// Made only once the library is loaded.
struct ChafaDeleter {
    void operator()(ChafaCanvasConfig* c) const { chafaLibrary()->canvasConfigUnref(c); }
    void operator()(ChafaCanvas* c) const { chafaLibrary()->canvasUnref(c); }
    void operator()(ChafaSymbolMap* m) const { chafaLibrary()->symbolMapUnref(m); }
    void operator()(ChafaTermInfo* t) const { chafaLibrary()->termInfoUnref(t); }
    void operator()(GString* s) const { chafaLibrary()->stringFree(s, TRUE); }
};
template <typename T> using ChafaPointer = std::unique_ptr<T, ChafaDeleter>;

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

ChafaCanvasMode canvasMode(TerminalGraphics graphics) {
    switch (graphics) {
    case TerminalGraphics::Symbols256:
        return CHAFA_CANVAS_MODE_INDEXED_240;
    case TerminalGraphics::Symbols16:
        return CHAFA_CANVAS_MODE_INDEXED_16;
    default:
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    }
}

/// The black of the screen around the picture, in the colours the terminal is sent.
const char* blackFor(TerminalGraphics graphics) {
    switch (graphics) {
    case TerminalGraphics::Symbols256:
        return kBlack256;
    case TerminalGraphics::Symbols16:
        return kBlack16;
    default:
        return kBlackTrueColour;
    }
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

/// A block of whole cells cut from the area's pixels (RGBA), for one image on the terminal.
struct CellBlock {
    int column = 0; // first cell, from 0
    int row = 0;
    int columns = 0;
    int rows = 0;
    int width = 0; // pixels handed over: the block's, for sixel cut to whole bands
    int height = 0;
};

/// The cells the picture covers. A sixel image starts at the picture's top row, or higher where
/// its last band would leave the area (cut to whole bands) and so scroll the screen.
CellBlock pictureBlock(const FrameLayout& layout, TerminalGraphics graphics) {
    CellBlock block;
    const int right = layout.left + layout.width;
    const int bottom = layout.top + layout.height;
    block.column = layout.left / layout.cellWidth;
    block.columns = (right + layout.cellWidth - 1) / layout.cellWidth - block.column;
    block.width = block.columns * layout.cellWidth;
    block.row = layout.top / layout.cellHeight;
    if (graphics == TerminalGraphics::Sixel) {
        const auto bands = [&](int row) {
            return (bottom - row * layout.cellHeight + kSixelBand - 1) / kSixelBand * kSixelBand;
        };
        while (block.row > 0 &&
               block.row * layout.cellHeight + bands(block.row) > layout.areaHeight)
            --block.row;
        block.height = bands(block.row);
        block.rows = (block.height + layout.cellHeight - 1) / layout.cellHeight;
    } else {
        block.rows = (bottom + layout.cellHeight - 1) / layout.cellHeight - block.row;
        block.height = block.rows * layout.cellHeight;
    }
    return block;
}

/// The sixel image of `block` within the terminal's largest: the blank cells right of the
/// picture are left out where the whole cells would be too wide. False where even the
/// picture's own pixels do not fit.
bool fitSixelBlock(CellBlock& block, const FrameLayout& layout, const SixelLimits& limits) {
    const int pictureWidth = layout.left + layout.width - block.column * layout.cellWidth;
    if (limits.maxWidth > 0 && block.width > limits.maxWidth)
        block.width = std::max(limits.maxWidth, pictureWidth);
    return (limits.maxWidth <= 0 || block.width <= limits.maxWidth) &&
           (limits.maxHeight <= 0 || block.height <= limits.maxHeight);
}

/// The picture scaled into `boxWidth` x `boxHeight` by the largest whole factor that fits, or
/// shrunk where none does, centred in the whole area.
void placePicture(FrameLayout& layout, std::uint16_t width, std::uint16_t height, int boxWidth,
                  int boxHeight) {
    const long factor = std::min(boxWidth / long{width}, boxHeight / long{height});
    if (factor >= 1) {
        layout.width = static_cast<int>(width * factor);
        layout.height = static_cast<int>(height * factor);
    } else {
        // Shrunk by the tighter of the two ratios, keeping the aspect ratio.
        const long widthByHeight = long{width} * boxHeight / height;
        if (widthByHeight <= boxWidth) {
            layout.width = static_cast<int>(std::max(widthByHeight, 1L));
            layout.height = boxHeight;
        } else {
            layout.width = boxWidth;
            layout.height = static_cast<int>(std::max(long{height} * boxWidth / width, 1L));
        }
    }
    layout.left = (layout.areaWidth - layout.width) / 2;
    layout.top = (layout.areaHeight - layout.height) / 2;
}

/// The block's pixels out of the area's, black where the area ends.
std::vector<std::uint8_t> cutBlock(const std::vector<std::uint8_t>& area, const FrameLayout& layout,
                                   const CellBlock& block) {
    std::vector<std::uint8_t> out(std::size_t(block.width) * block.height * 4, 0);
    for (std::size_t i = 3; i < out.size(); i += 4)
        out[i] = 0xFF;
    const int x0 = block.column * layout.cellWidth;
    const int y0 = block.row * layout.cellHeight;
    const int copyWidth = std::min(block.width, layout.areaWidth - x0);
    for (int y = 0; y < block.height && y0 + y < layout.areaHeight; ++y)
        std::copy_n(area.begin() + (std::ptrdiff_t(y0 + y) * layout.areaWidth + x0) * 4,
                    std::size_t(copyWidth) * 4, out.begin() + std::ptrdiff_t(y) * block.width * 4);
    return out;
}

/// Each cell's 8 x 8 samples, taken at the centres of an even grid over its pixels: the
/// symbols then see only colours of the picture, never a blend of two.
std::vector<std::uint8_t> cellSamples(const std::vector<std::uint8_t>& area,
                                      const FrameLayout& layout) {
    const int width = layout.columns * kSymbolSamples;
    const int height = layout.rows * kSymbolSamples;
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    const auto sample = [](int index, int cellSize) {
        return (index / kSymbolSamples) * cellSize +
               ((index % kSymbolSamples) * 2 + 1) * cellSize / (2 * kSymbolSamples);
    };
    std::uint8_t* target = out.data();
    for (int y = 0; y < height; ++y) {
        const int sourceY = sample(y, layout.cellHeight);
        for (int x = 0; x < width; ++x, target += 4) {
            const int sourceX = sample(x, layout.cellWidth);
            std::copy_n(area.begin() + (std::ptrdiff_t(sourceY) * layout.areaWidth + sourceX) * 4,
                        4, target);
        }
    }
    return out;
}

std::string printCanvas(const std::vector<std::uint8_t>& pixels, int width, int height, int columns,
                        int rows, const FrameLayout& layout, TerminalGraphics graphics) {
    const ChafaLibrary* chafa = chafaLibrary();
    if (!chafa)
        return {}; // the black screen alone
    ChafaPointer<ChafaCanvasConfig> config(chafa->canvasConfigNew());
    chafa->setGeometry(config.get(), columns, rows);
    chafa->setCellGeometry(config.get(), layout.cellWidth, layout.cellHeight);
    chafa->setPixelMode(config.get(), pixelMode(graphics));
    // Palette art has few colours: dithering would only add noise to flat areas, and the
    // colours are to stay the palette's.
    chafa->setDitherMode(config.get(), CHAFA_DITHER_MODE_NONE);
    chafa->setPreprocessingEnabled(config.get(), FALSE);
    chafa->setColorExtractor(config.get(), CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa->setWorkFactor(config.get(), 1.0f);
    // Colours 0-15 are whatever the user set; the 240 others are the same everywhere.
    chafa->setCanvasMode(config.get(), canvasMode(graphics));
    ChafaPointer<ChafaSymbolMap> symbols(chafa->symbolMapNew());
    chafa->symbolMapAddByTags(symbols.get(), static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK |
                                                                          CHAFA_SYMBOL_TAG_SPACE));
    chafa->setSymbolMap(config.get(), symbols.get());

    ChafaPointer<ChafaCanvas> canvas(chafa->canvasNew(config.get()));
    // Four bytes a pixel: rows of three-byte pixels whose length is no multiple of four come
    // out sheared.
    chafa->drawAllPixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.data(), width, height,
                         width * 4);

    // Every sequence the pixel protocols need; the protocol itself was chosen above.
    ChafaPointer<ChafaTermInfo> termInfo(chafa->termDbGetFallbackInfo(chafa->termDbGetDefault()));
    ChafaPointer<GString> printed(chafa->canvasPrint(canvas.get(), termInfo.get()));
    if (isPixelGraphics(graphics))
        return std::string(printed->str, printed->len);
    return withCarriageReturns(printed->str, printed->len);
}

} // namespace

FrameLayout layoutFrame(std::uint16_t width, std::uint16_t height, TerminalGraphics graphics,
                        const TerminalArea& area, const SixelLimits& limits) {
    FrameLayout layout;
    layout.columns = std::max(area.columns, 1);
    layout.rows = std::max(area.rows - 1, 1);
    layout.cellWidth = kFallbackCellWidth;
    layout.cellHeight = kFallbackCellHeight;
    if (area.widthPixels >= area.columns && area.heightPixels >= area.rows && area.columns > 0 &&
        area.rows > 0) {
        layout.cellWidth = std::max(area.widthPixels / area.columns, 1);
        layout.cellHeight = std::max(area.heightPixels / area.rows, 1);
    }
    layout.areaWidth = layout.columns * layout.cellWidth;
    layout.areaHeight = layout.rows * layout.cellHeight;
    if (graphics == TerminalGraphics::Sixel && layout.areaHeight >= kSixelBand)
        layout.areaHeight = layout.areaHeight / kSixelBand * kSixelBand;
    if (width == 0 || height == 0)
        return layout;

    placePicture(layout, width, height, layout.areaWidth, layout.areaHeight);
    if (graphics != TerminalGraphics::Sixel || (limits.maxWidth <= 0 && limits.maxHeight <= 0))
        return layout;
    // The sixel image is the picture's cells: the largest whole factor whose cells fit, else
    // shrunk into a smaller box each time they are too large, by as much as they are.
    const long windowFactor =
        std::min(layout.areaWidth / long{width}, layout.areaHeight / long{height});
    for (long factor = windowFactor; factor >= 1; --factor) {
        placePicture(layout, width, height, static_cast<int>(width * factor),
                     static_cast<int>(height * factor));
        CellBlock block = pictureBlock(layout, graphics);
        if (fitSixelBlock(block, layout, limits))
            return layout;
    }
    int boxWidth = layout.areaWidth;
    int boxHeight = layout.areaHeight;
    for (;;) {
        placePicture(layout, width, height, boxWidth, boxHeight);
        CellBlock block = pictureBlock(layout, graphics);
        if (fitSixelBlock(block, layout, limits))
            return layout;
        const int tooWide = limits.maxWidth > 0 ? block.width - limits.maxWidth : 0;
        const int tooHigh = limits.maxHeight > 0 ? block.height - limits.maxHeight : 0;
        boxWidth = std::min(boxWidth, layout.width - std::max(tooWide, 0));
        boxHeight = std::min(boxHeight, layout.height - std::max(tooHigh, 0));
        if (boxWidth < 1 || boxHeight < 1) {
            // Not even a pixel fits: nothing is drawn.
            layout.width = 0;
            layout.height = 0;
            return layout;
        }
    }
}

std::vector<std::uint8_t> scaledArea(const FrameImage& frame, const FrameLayout& layout) {
    std::vector<std::uint8_t> out(std::size_t(layout.areaWidth) * layout.areaHeight * 4, 0);
    for (std::size_t i = 3; i < out.size(); i += 4)
        out[i] = 0xFF;
    if (frame.empty() || layout.width <= 0 || layout.height <= 0)
        return out;
    // Nearest neighbour: each shown pixel is the frame pixel its position falls on.
    std::vector<std::size_t> sourceColumn(std::size_t(layout.width));
    for (int x = 0; x < layout.width; ++x)
        sourceColumn[std::size_t(x)] = std::size_t(std::int64_t{x} * frame.width / layout.width);
    for (int y = 0; y < layout.height; ++y) {
        const std::size_t sourceRow = std::size_t(std::int64_t{y} * frame.height / layout.height);
        const std::uint8_t* source = frame.rgb.data() + sourceRow * frame.width * 3;
        std::uint8_t* target =
            out.data() +
            (std::size_t(layout.top + y) * layout.areaWidth + std::size_t(layout.left)) * 4;
        for (int x = 0; x < layout.width; ++x, target += 4)
            std::copy_n(source + sourceColumn[std::size_t(x)] * 3, 3, target);
    }
    return out;
}

const char* missingRendererLibrary() {
    return chafaLibrary() ? nullptr : kChafaSoname;
}

namespace {

/// Kitty's images go, straight or past tmux.
std::string kittyDeleteAll(const GraphicsPassthrough& passthrough) {
    return passthrough.tmux ? wrapForTmux(kKittyDeleteAll) : kKittyDeleteAll;
}

/// Kitty past tmux: the image goes to the terminal with a virtual placement, and tmux is sent
/// the placeholder cells as text, so that it keeps them on its screen. The image's chunks are
/// commands of their own: a picture of megabytes passes in several strings.
std::string kittyThroughTmux(const std::vector<std::uint8_t>& blockPixels, const CellBlock& block) {
    const std::string image =
        encodeKitty(blockPixels, block.width, block.height, kPlaceholderImageId);
    if (image.empty())
        return {};
    return wrapCommandsForTmux(
               image + kittyVirtualPlacement(kPlaceholderImageId, block.columns, block.rows)) +
           kittyPlaceholderCells(kPlaceholderImageId, block.row, block.column, block.rows,
                                 block.columns);
}

} // namespace

std::string clearFrameSequence(TerminalGraphics graphics, const GraphicsPassthrough& passthrough) {
    std::string out;
    if (graphics == TerminalGraphics::Kitty)
        out += kittyDeleteAll(passthrough);
    out += "\033[0m\033[H\033[2J";
    return out;
}

std::string renderFrame(const FrameImage& frame, TerminalGraphics graphics,
                        const TerminalArea& area, const SixelLimits& limits,
                        const GraphicsPassthrough& passthrough) {
    // Kitty past tmux shows through placeholder cells, which address only so many of them.
    if (graphics == TerminalGraphics::Kitty && passthrough.tmux) {
        const FrameLayout layout = layoutFrame(frame.width, frame.height, graphics, area, limits);
        const CellBlock block = pictureBlock(layout, graphics);
        if (block.columns > kittyPlaceholderLimit() || block.rows > kittyPlaceholderLimit())
            return kittyDeleteAll(passthrough) +
                   renderFrame(frame, TerminalGraphics::SymbolsTrueColor, area);
    }
    std::string out;
    if (graphics == TerminalGraphics::Kitty)
        out += kittyDeleteAll(passthrough);
    out += blackFor(graphics);
    out += kHideAndClear;
    if (frame.empty())
        return out + "\033[0m";

    const FrameLayout layout = layoutFrame(frame.width, frame.height, graphics, area, limits);
    if (layout.width <= 0 || layout.height <= 0)
        return out + "\033[0m";
    const std::vector<std::uint8_t> pixels = scaledArea(frame, layout);
    if (isPixelGraphics(graphics)) {
        // Only the cells under the picture carry an image; the rest is the black screen.
        CellBlock block = pictureBlock(layout, graphics);
        if (graphics == TerminalGraphics::Sixel)
            fitSixelBlock(block, layout, limits);
        std::vector<std::uint8_t> blockPixels = cutBlock(pixels, layout, block);
        if (graphics == TerminalGraphics::Kitty && passthrough.tmux)
            return out + kittyThroughTmux(blockPixels, block) + "\033[0m";
        out +=
            "\033[" + std::to_string(block.row + 1) + ";" + std::to_string(block.column + 1) + "H";
        std::string encoded;
        if (graphics == TerminalGraphics::Sixel) {
            // Fewer registers than colours: the nearest colours share one.
            const int registers = std::min(limits.registers, kMostSixelRegisters);
            encoded = encodeSixel(blockPixels, block.width, block.height, registers);
            if (encoded.empty()) {
                mergeColours(blockPixels, registers);
                encoded = encodeSixel(blockPixels, block.width, block.height, registers);
            }
        } else if (graphics == TerminalGraphics::Kitty) {
            encoded = encodeKitty(blockPixels, block.width, block.height);
        }
        if (encoded.empty())
            encoded = printCanvas(blockPixels, block.width, block.height, block.columns, block.rows,
                                  layout, graphics);
        if (passthrough.tmux) {
            // tmux moves the outer cursor only when it draws: the picture places itself.
            const std::string wrapped =
                wrapForTmux("\033[" + std::to_string(passthrough.top + block.row + 1) + ";" +
                            std::to_string(block.column + 1) + "H" + encoded);
            // One image is one string, which tmux would drop unseen past its limit.
            if (wrapped.size() > kLongestTmuxPassthrough)
                return renderFrame(frame, TerminalGraphics::SymbolsTrueColor, area);
            out += wrapped;
        } else {
            out += encoded;
        }
    } else {
        out += printCanvas(cellSamples(pixels, layout), layout.columns * kSymbolSamples,
                           layout.rows * kSymbolSamples, layout.columns, layout.rows, layout,
                           graphics);
        // The free last row black by blanks: a terminal without background colour erase (GNU
        // screen's windows) clears it to its own default background.
        if (layout.rows < area.rows)
            out += "\033[" + std::to_string(layout.rows + 1) + ";1H" + blackFor(graphics) +
                   std::string(static_cast<std::size_t>(layout.columns), ' ');
    }
    out += "\033[0m";
    return out;
}

} // namespace pixva
