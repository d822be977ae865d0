// SPDX-License-Identifier: GPL-3.0-or-later
// What a terminal shows of a frame, decoded from the bytes it is sent, pixel for pixel against
// the frame scaled by a whole factor and centred on black: at every cell width from 7 to 16
// pixels, odd cell heights and windows whose size is no multiple of their cells.

#include "platform/video/frame_png.hpp"
#include "platform/video/frame_renderer.hpp"
#include "tests/support/kitty_image.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

namespace pixva {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// Exact in every protocol, also in the 256-colour cube, and none of them black; magenta is
// kept for single pixels.
constexpr std::array<Rgb, 6> kStripeColours{
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 255, 255}}};

/// Vertical stripes of 3 pixels that shift colour every 5 rows: a shear or a stretch shows in
/// either direction.
FrameImage stripedFrame(std::uint16_t width, std::uint16_t height) {
    FrameImage f;
    f.width = width;
    f.height = height;
    f.rgb.resize(std::size_t{width} * height * 3);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            std::copy_n(kStripeColours[(x / 3 + y / 5) % kStripeColours.size()].begin(), 3,
                        f.rgb.begin() + std::ptrdiff_t((y * width + x) * 3));
    // A colour of one pixel in each corner: one that occurs rarely keeps its own value.
    const Rgb magenta{255, 0, 255};
    std::copy_n(magenta.begin(), 3, f.rgb.begin());
    std::copy_n(magenta.begin(), 3, f.rgb.end() - 3);
    f.background = {255, 0, 0}; // colour 0 of the palette: never the surround
    return f;
}

/// The screen as the design wants it: black, the frame scaled by the largest whole factor
/// that fits `width` x `height` pixels, centred.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

Screen expectedScreen(const FrameImage& frame, int width, int height) {
    Screen s{width, height, std::vector<Rgb>(std::size_t(width) * height, Rgb{0, 0, 0})};
    const int factor = std::min(width / frame.width, height / frame.height);
    const int left = (width - frame.width * factor) / 2;
    const int top = (height - frame.height * factor) / 2;
    for (int y = 0; y < frame.height * factor; ++y)
        for (int x = 0; x < frame.width * factor; ++x) {
            const std::size_t i = (std::size_t(y / factor) * frame.width + x / factor) * 3;
            s.pixels[std::size_t(top + y) * width + left + x] = {frame.rgb[i], frame.rgb[i + 1],
                                                                 frame.rgb[i + 2]};
        }
    return s;
}

/// Where the image of a pixel protocol starts: the cell of the last cursor move before it.
std::pair<int, int> imageCell(const std::string& out, std::size_t imageStart) {
    const std::size_t csi = out.rfind("\033[", imageStart);
    int row = 0;
    int column = 0;
    if (csi != std::string::npos &&
        std::sscanf(out.c_str() + csi, "\033[%d;%dH", &row, &column) == 2)
        return {column - 1, row - 1};
    return {0, 0};
}

/// A decoded image and the cell of its top left corner.
struct Placed {
    FrameImage image;
    int column = 0;
    int row = 0;
};

/// The picture of the kitty transmission, and the cell it starts in.
std::optional<Placed> decodeKitty(const std::string& out) {
    auto kitty = test::decodeKittyImage(out);
    if (!kitty)
        return std::nullopt;
    Placed placed{std::move(kitty->image)};
    std::tie(placed.column, placed.row) = imageCell(out, kitty->start);
    return placed;
}

bool haveSixelDecoder() {
    return std::system("command -v sixel2png >/dev/null 2>&1") == 0;
}

/// The picture of the sixel sequence, decoded by libsixel's converter.
std::optional<Placed> decodeSixel(const std::string& out) {
    const std::size_t start = out.find("\033P");
    const std::size_t end = out.find("\033\\", start);
    if (start == std::string::npos || end == std::string::npos)
        return std::nullopt;
    test::TempDir dir;
    const std::string sixel = out.substr(start, end + 2 - start);
    test::writeFileBytes(dir.file("in.six"), {sixel.begin(), sixel.end()});
    const std::string command = "sixel2png -i '" + dir.file("in.six") + "' -o '" +
                                dir.file("out.png") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    const auto png = decodePng(test::readFileBytes(dir.file("out.png")));
    if (!png)
        return std::nullopt;
    Placed placed{*png, 0, 0};
    std::tie(placed.column, placed.row) = imageCell(out, start);
    return placed;
}

struct ScreenCase {
    int cellWidth;
    int cellHeight;
    std::uint16_t frameWidth;
    std::uint16_t frameHeight;
};

std::string describe(const ScreenCase& c, const TerminalArea& area) {
    return std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight) + " in cells of " +
           std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight) + ", window " +
           std::to_string(area.widthPixels) + "x" + std::to_string(area.heightPixels);
}

// Every cell width from 7 to 16, odd cell heights, frames of mode 13h and 640 x 480, and a
// wide, short frame whose bottom lies just past a cell that a whole sixel band would end in.
std::vector<ScreenCase> screenCases() {
    std::vector<ScreenCase> cases;
    for (int width = 7; width <= 16; ++width) {
        cases.push_back({width, 2 * width + 1, 320, 200});
        cases.push_back({width, (width + 6) | 1, 320, 200});
    }
    cases.push_back({8, 21, 640, 480});
    cases.push_back({13, 27, 640, 480});
    cases.push_back({8, 16, 320, 50});
    return cases;
}

/// 80 x 25 cells and a few pixels over that no cell takes.
TerminalArea areaFor(const ScreenCase& c) {
    return {80, 25, 80 * c.cellWidth + 5, 25 * c.cellHeight + 3};
}

/// Compares the decoded image, placed on a black screen, with the expected screen. Pixel
/// protocols carry colours in full except sixel, which has whole percents.
void expectPixelsShown(const Placed& shown, const Screen& expected, int cellWidth, int cellHeight,
                       int tolerance, const std::string& what) {
    const int x0 = shown.column * cellWidth;
    const int y0 = shown.row * cellHeight;
    ASSERT_LE(x0 + shown.image.width, expected.width) << what;
    ASSERT_LE(y0 + shown.image.height, expected.height) << what;
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            Rgb got{0, 0, 0};
            if (x >= x0 && y >= y0 && x < x0 + shown.image.width && y < y0 + shown.image.height) {
                const std::size_t i = (std::size_t(y - y0) * shown.image.width + (x - x0)) * 3;
                got = {shown.image.rgb[i], shown.image.rgb[i + 1], shown.image.rgb[i + 2]};
            }
            const Rgb want = expected.at(x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same &&
                       std::abs(int(got[std::size_t(c)]) - int(want[std::size_t(c)])) <= tolerance;
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << int(got[0]) << ","
                              << int(got[1]) << "," << int(got[2]) << " instead of " << int(want[0])
                              << "," << int(want[1]) << "," << int(want[2]);
        }
    EXPECT_EQ(wrong, 0) << what << ": pixels that differ";
}

TEST(FrameOnTerminal, BlackSurroundAtEveryCellSize) {
    for (const TerminalGraphics graphics :
         {TerminalGraphics::Kitty, TerminalGraphics::Sixel, TerminalGraphics::Iterm2,
          TerminalGraphics::SymbolsTrueColor, TerminalGraphics::Symbols256}) {
        const std::string out =
            renderFrame(stripedFrame(320, 200), graphics, {80, 25, 80 * 7 + 5, 25 * 15 + 3});
        const std::size_t clear = out.find("\033[2J");
        ASSERT_NE(clear, std::string::npos);
        const std::string black =
            graphics == TerminalGraphics::Symbols256 ? "\033[0;48;5;16m" : "\033[0;48;2;0;0;0m";
        EXPECT_NE(out.substr(0, clear).find(black), std::string::npos)
            << int(graphics) << ": the screen is cleared to black, not to the default background";
    }
}

TEST(FrameOnTerminal, KittyShowsTheScaledFrameExactly) {
    for (const ScreenCase& c : screenCases()) {
        const TerminalArea area = areaFor(c);
        const std::string what = describe(c, area);
        const FrameImage frame = stripedFrame(c.frameWidth, c.frameHeight);
        const auto shown = decodeKitty(renderFrame(frame, TerminalGraphics::Kitty, area));
        ASSERT_TRUE(shown) << what;
        expectPixelsShown(*shown, expectedScreen(frame, 80 * c.cellWidth, 24 * c.cellHeight),
                          c.cellWidth, c.cellHeight, 0, what);
    }
}

TEST(FrameOnTerminal, SixelShowsTheScaledFrameExactly) {
    if (!haveSixelDecoder())
        GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
    for (const ScreenCase& c : screenCases()) {
        const TerminalArea area = areaFor(c);
        const std::string what = describe(c, area);
        const FrameImage frame = stripedFrame(c.frameWidth, c.frameHeight);
        const auto shown = decodeSixel(renderFrame(frame, TerminalGraphics::Sixel, area));
        ASSERT_TRUE(shown) << what;
        // Sixel bands are six pixels high: the usable height is cut to whole bands.
        expectPixelsShown(*shown,
                          expectedScreen(frame, 80 * c.cellWidth, 24 * c.cellHeight / 6 * 6),
                          c.cellWidth, c.cellHeight, 2, what);
    }
}

/// The cells a terminal emulator keeps of the output.
class CellScreen {
  public:
    CellScreen(int columns, int rows) : vterm_(vterm_new(rows, columns)) {
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        vterm_screen_reset(screen_, 1);
    }
    ~CellScreen() { vterm_free(vterm_); }
    CellScreen(const CellScreen&) = delete;
    CellScreen& operator=(const CellScreen&) = delete;

    void write(const std::string& bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

    struct Cell {
        std::uint32_t character;
        Rgb foreground;
        Rgb background;
        bool defaultBackground;
    };
    Cell at(int column, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        const auto rgb = [&](VTermColor colour) {
            vterm_screen_convert_color_to_rgb(screen_, &colour);
            return Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
        };
        // Reverse video shows the foreground as the background and the other way round.
        if (cell.attrs.reverse)
            return {cell.chars[0], rgb(cell.bg), rgb(cell.fg), VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)};
        return {cell.chars[0], rgb(cell.fg), rgb(cell.bg), VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)};
    }

  private:
    VTerm* vterm_;
    VTermScreen* screen_;
};

TEST(FrameOnTerminal, SymbolsShowTheScaledFrameInEveryCell) {
    for (const TerminalGraphics graphics :
         {TerminalGraphics::SymbolsTrueColor, TerminalGraphics::Symbols256}) {
        for (const ScreenCase& c : screenCases()) {
            const TerminalArea area = areaFor(c);
            const std::string what =
                describe(c, area) +
                (graphics == TerminalGraphics::Symbols256 ? ", 256 colours" : ", true colour");
            const FrameImage frame = stripedFrame(c.frameWidth, c.frameHeight);
            const Screen expected = expectedScreen(frame, 80 * c.cellWidth, 24 * c.cellHeight);
            CellScreen cells(80, 25);
            cells.write(renderFrame(frame, graphics, area));
            int wrong = 0;
            for (int row = 0; row < 25; ++row)
                for (int column = 0; column < 80; ++column) {
                    const CellScreen::Cell cell = cells.at(column, row);
                    // The colours the cell's pixels have; the last row shows the surround.
                    std::set<Rgb> present;
                    if (row == 24)
                        present.insert(Rgb{0, 0, 0});
                    for (int y = 0; row < 24 && y < c.cellHeight; ++y)
                        for (int x = 0; x < c.cellWidth; ++x)
                            present.insert(
                                expected.at(column * c.cellWidth + x, row * c.cellHeight + y));
                    const bool blank = cell.character == 0 || cell.character == ' ';
                    const bool full = cell.character == 0x2588;
                    bool right = !cell.defaultBackground || full;
                    if (!full)
                        right = right && present.contains(cell.background);
                    if (!blank)
                        right = right && present.contains(cell.foreground);
                    if (!right && ++wrong <= 3)
                        ADD_FAILURE()
                            << what << ": cell " << column + 1 << "," << row + 1 << " U+"
                            << std::hex << cell.character << std::dec << " colours "
                            << int(cell.foreground[0]) << "," << int(cell.foreground[1]) << ","
                            << int(cell.foreground[2]) << " on " << int(cell.background[0]) << ","
                            << int(cell.background[1]) << "," << int(cell.background[2])
                            << (cell.defaultBackground ? " (default)" : "");
                }
            EXPECT_EQ(wrong, 0) << what << ": cells that show colours not under them";
        }
    }
}

TEST(FrameOnTerminal, SymbolsLeaveEveryCellBlackWhereTheClearUsesTheDefaultBackground) {
    // Inside GNU screen, erasing paints the terminal's default background, not the current one:
    // the output without its clear must still leave no cell in the default background.
    for (const TerminalGraphics graphics :
         {TerminalGraphics::SymbolsTrueColor, TerminalGraphics::Symbols256,
          TerminalGraphics::Symbols16}) {
        std::string out = renderFrame(stripedFrame(320, 200), graphics, {80, 25, 80 * 8, 25 * 16});
        for (std::size_t clear = out.find("\033[2J"); clear != std::string::npos;
             clear = out.find("\033[2J"))
            out.erase(clear, 4);
        CellScreen cells(80, 25);
        cells.write(out);
        int defaults = 0;
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                const CellScreen::Cell cell = cells.at(column, row);
                const bool full = cell.character == 0x2588;
                if (cell.defaultBackground && !full && ++defaults <= 3)
                    ADD_FAILURE() << int(graphics) << ": cell " << column + 1 << "," << row + 1
                                  << " in the default background";
            }
        EXPECT_EQ(defaults, 0) << int(graphics);
    }
}

TEST(FrameOnTerminal, SymbolsIn256ColoursNeverUseThePaletteTheUserSets) {
    // Colours 0-15 are the terminal's own; black, white and the primaries are in the cube.
    const std::string out = renderFrame(stripedFrame(320, 200), TerminalGraphics::Symbols256,
                                        {80, 25, 80 * 9, 25 * 19});
    for (std::size_t i = out.find(";5;"); i != std::string::npos; i = out.find(";5;", i + 1))
        EXPECT_GE(std::atoi(out.c_str() + i + 3), 16) << out.substr(i - 4, 12);
}

} // namespace
} // namespace pixva
