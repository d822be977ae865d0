// SPDX-License-Identifier: GPL-3.0-or-later
// Kitty pictures through the real tmux: tmux runs on a pseudo-terminal that answers as kitty
// 0.35 does, the program in its pane. What reaches that terminal is read back: the image tmux
// hands on out of its passthrough, its virtual placement, and the placeholder cells tmux draws,
// from which kitty's screen is put together again and compared with the picture scaled and
// centred. A pane beside another, and tmux without passthrough, get symbols. Skipped where tmux
// is missing.

#include "platform/cp437.hpp"
#include "platform/terminal/multiplexer.hpp"
#include "platform/video/kitty_placeholders.hpp"
#include "tests/support/image_tools.hpp"
#include "tests/support/kitty_commands.hpp"
#include "tests/support/real_terminal.hpp"
#include "tests/support/tmux_server.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pixva::test {
namespace {

constexpr char32_t kPlaceholder = 0x10EEEE;
constexpr int kImageId = 254;
// libvterm 0.1.4 knows combining marks as far as Unicode 5.0: it keeps the first 34 marks of
// the protocol's table with their placeholder, so the pictures here span at most 34 cells.
constexpr int kMarksTheEmulatorKeeps = 34;
// A placeholder cell holds the character and its two marks.
static_assert(VTERM_MAX_CHARS_PER_CELL >= 3);
// Large pictures take a while through the pseudo-terminal and tmux on a busy machine.
constexpr std::chrono::seconds kGenerous{40};

/// The outer terminal's window: its cells, and their size in pixels.
struct Window {
    int columns = 80;
    int rows = 25;
    int cellWidth = 21;
    int cellHeight = 19;
};

/// Where the program's pane stands in the window, in cells from 0.
struct Pane {
    int column = 0;
    int row = 0;
    int columns = 80;
    int rows = 25;
};

/// The colour of pixel x, y of the archive's first image.
Rgb colourAt(const ResourceFixture& art, int x, int y) {
    const FixtureImage& image = art.images.front();
    const std::size_t index = image.pixels[std::size_t(y) * image.width + std::size_t(x)];
    const auto& palette = art.palettes[image.paletteNumber];
    return {widenSixBit(palette[index * 3]), widenSixBit(palette[index * 3 + 1]),
            widenSixBit(palette[index * 3 + 2])};
}

/// 1024 x 768, the largest mode, of random colours, none of them black: megabytes however it
/// is packed.
ResourceFixture noisyArt() {
    ResourceFixture art;
    art.hiRes = 1;
    std::mt19937 generator(25);
    for (std::size_t i = 0; i < 768; ++i)
        art.palettes[0][i] = std::uint8_t(1 + generator() % 63);
    FixtureImage image = patternImage("ART", 1024, 768);
    for (std::uint8_t& pixel : image.pixels)
        pixel = std::uint8_t(generator());
    art.images.push_back(image);
    return art;
}

ResourceFixture testArt() {
    return TestPicture().fixture;
}

/// The row and column of the image a placeholder cell names by its marks.
struct PlaceholderCell {
    int row = 0;
    int column = 0;
};

/// The number of each mark.
class MarkIndex {
  public:
    MarkIndex() {
        for (int i = 0; i < kittyPlaceholderLimit(); ++i)
            index_[kittyPlaceholderMark(i)] = i;
    }
    std::optional<int> of(std::uint32_t mark) const {
        std::string utf8;
        appendUtf8(utf8, static_cast<char32_t>(mark));
        const auto found = index_.find(utf8);
        if (found == index_.end())
            return std::nullopt;
        return found->second;
    }

  private:
    std::map<std::string, int> index_;
};

/// Nothing for a cell without the placeholder character; -1, -1 for one that is not of the
/// image or does not name its place.
std::optional<PlaceholderCell> placeholderAt(const EmulatedTerminal& term, const MarkIndex& marks,
                                             int column, int row) {
    const VTermScreenCell cell = term.cell(column + 1, row + 1);
    if (cell.chars[0] != kPlaceholder)
        return std::nullopt;
    const auto r = marks.of(cell.chars[1]);
    const auto c = marks.of(cell.chars[2]);
    const bool imageColour = VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == kImageId;
    if (!r || !c || cell.chars[3] != 0 || !imageColour)
        return PlaceholderCell{-1, -1}; // one, but not of the image or without its place
    return PlaceholderCell{*r, *c};
}

/// The cells holding the placeholder character, and the box around them.
struct PlaceholderBox {
    int cells = 0;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1; // inclusive
    int columns() const { return right - left + 1; }
    int rows() const { return bottom - top + 1; }
};

PlaceholderBox placeholderBox(const EmulatedTerminal& term) {
    PlaceholderBox box;
    for (int row = 1; row <= term.rows(); ++row)
        for (int column = 1; column <= term.columns(); ++column)
            if (term.character(column, row) == kPlaceholder) {
                ++box.cells;
                box.left = std::min(box.left, column - 1);
                box.top = std::min(box.top, row - 1);
                box.right = std::max(box.right, column - 1);
                box.bottom = std::max(box.bottom, row - 1);
            }
    return box;
}

/// Whether a cell shows any colour but black, as a picture of symbols does.
bool coloured(const EmulatedTerminal& term, int column, int row) {
    const VTermScreenCell cell = term.cell(column + 1, row + 1);
    const auto shows = [](const VTermColor& colour) {
        if (VTERM_COLOR_IS_INDEXED(&colour))
            return colour.indexed.idx != 0 && colour.indexed.idx != 16;
        if (VTERM_COLOR_IS_RGB(&colour))
            return colour.rgb.red + colour.rgb.green + colour.rgb.blue > 0;
        return false;
    };
    return shows(cell.bg) || (cell.chars[0] != 0 && cell.chars[0] != ' ' && shows(cell.fg));
}

/// tmux on a pseudo-terminal that answers as kitty, the program in tmux's first pane.
class TmuxInKitty : public testing::Test {
  protected:
    void SetUp() override {
        tmux_ = findProgram("tmux");
        if (!tmux_)
            GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    }

    /// Starts tmux with the program on ART.RES of `art`, and waits for its main screen. `term` is
    /// the TERM of tmux's client.
    void start(const ResourceFixture& art, bool passthrough, const std::string& status,
               Window window, Pane pane, const std::vector<std::string>& more = {},
               const std::string& term = "xterm-kitty") {
        window_ = window;
        pane_ = pane;
        art.write(dir_.file("ART.RES"));
        server_ = std::make_unique<TmuxServer>(dir_, passthrough, status);
        // Kitty's answers: its graphics, XTVERSION, and device attributes without sixel.
        TerminalModel model{.widthPixels = window.columns * window.cellWidth,
                            .heightPixels = window.rows * window.cellHeight,
                            .deviceAttributes = "\x1b[?62;c",
                            .kittyGraphics = "\x1b_Gi=31;OK\x1b\\",
                            .version = "\x1bP>|kitty(0.35.2)\x1b\\"};
        const PtyTerminal::Environment env{
            {"TERM", term},         {"KITTY_WINDOW_ID", "1"},
            {"PIXVA_GRAPHICS", ""}, {"PIXVA_PRINTER", dir_.file("printer.out")},
            {"TMUX", ""},           {"STY", ""},
            {"HOME", dir_.path()}};
        term_ = std::make_unique<PtyTerminal>(
            *tmux_, server_->newSession("'" + PtyTerminal::pixvaPath() + "' ART.RES", more),
            dir_.path(), env, window.columns, window.rows, model);
        // tmux asks the terminal first and keeps the answers for itself: the program starts
        // once tmux has asked (XTVERSION among its questions) and drawn.
        (void)term_->waitFor([&] { return term_->output().find("\x1b[>q") != std::string::npos; },
                             std::chrono::seconds(10));
        term_->settle(std::chrono::milliseconds(300));
        writeFileBytes(dir_.file("go"), {});
        ASSERT_TRUE(term_->waitFor([&] { return showsMainScreen(); }, kGenerous)) << term_->dump();
    }

    bool showsMainScreen() const {
        return term_->text(pane_.column + 1, pane_.row + 25, 16) == " Beenden: ALT+X " &&
               term_->text(pane_.column + 65, pane_.row + 2, 15) == "F1 - Hilfe     ";
    }

    /// Enter shows the focused image; true once the main screen is gone and all is drawn.
    bool showPicture(const std::function<bool()>& drawn) {
        shownFrom_ = term_->output().size();
        term_->sendKey(Key::Enter);
        return term_->waitFor([&] { return !showsMainScreen() && drawn(); }, kGenerous,
                              std::chrono::milliseconds(300));
    }

    /// What the terminal got since the picture was asked for.
    std::string sincePicture() const { return term_->output().substr(shownFrom_); }

    /// The picture's area in the pane, in pixels, and the picture in it: scaled by the largest
    /// whole factor that fits and centred.
    struct Expected {
        int areaWidth, areaHeight, factor, left, top, width, height;
    };
    Expected expected(const ResourceFixture& art) const {
        const FixtureImage& image = art.images.front();
        Expected e{};
        e.areaWidth = pane_.columns * window_.cellWidth;
        e.areaHeight = (pane_.rows - 1) * window_.cellHeight; // the last row stays free
        e.factor = std::min(e.areaWidth / image.width, e.areaHeight / image.height);
        e.width = image.width * e.factor;
        e.height = image.height * e.factor;
        e.left = (e.areaWidth - e.width) / 2;
        e.top = (e.areaHeight - e.height) / 2;
        return e;
    }

    /// Checks kitty's screen in the pane as tmux left it against the picture: every cell either
    /// black or a placeholder showing the part of the image its marks name.
    void expectKittyShowsThePicture(const ResourceFixture& art) {
        const Expected e = expected(art);
        ASSERT_GE(e.factor, 1);
        const std::string sent = sincePicture();
        const std::vector<KittyCommand> commands = kittyCommands(sent);
        const KittyCommand* transmission = nullptr;
        const KittyCommand* placement = nullptr;
        for (const KittyCommand& command : commands) {
            const auto key = [&](const char* name) {
                const auto found = command.keys.find(name);
                return found == command.keys.end() ? std::string() : found->second;
            };
            if (key("a") == "t" && key("i") == std::to_string(kImageId))
                transmission = &command;
            if (key("a") == "p" && key("U") == "1" && key("i") == std::to_string(kImageId))
                placement = &command;
        }
        ASSERT_NE(transmission, nullptr) << "no image came out of tmux";
        ASSERT_NE(placement, nullptr) << "no virtual placement came out of tmux";
        const auto image = transmittedImage(*transmission);
        ASSERT_TRUE(image) << "the image came out of tmux broken: " << transmission->payload.size()
                           << " base64 characters";

        const PlaceholderBox box = placeholderBox(*term_);
        ASSERT_GT(box.cells, 0) << term_->dump();
        EXPECT_EQ(box.cells, box.columns() * box.rows()) << "a rectangle of placeholders";
        ASSERT_LE(box.columns(), kMarksTheEmulatorKeeps);
        ASSERT_LE(box.rows(), kMarksTheEmulatorKeeps);
        // The cells under the picture, no more, in the pane.
        EXPECT_EQ(box.left, pane_.column + e.left / window_.cellWidth);
        EXPECT_EQ(box.right, pane_.column +
                                 (e.left + e.width + window_.cellWidth - 1) / window_.cellWidth -
                                 1);
        EXPECT_EQ(box.top, pane_.row + e.top / window_.cellHeight);
        EXPECT_EQ(box.bottom,
                  pane_.row + (e.top + e.height + window_.cellHeight - 1) / window_.cellHeight - 1);
        EXPECT_EQ(placement->keys.at("c"), std::to_string(box.columns())) << "columns placed";
        EXPECT_EQ(placement->keys.at("r"), std::to_string(box.rows())) << "rows placed";
        // Exactly the cells' pixels: kitty does not resample it.
        EXPECT_EQ(image->width, box.columns() * window_.cellWidth);
        EXPECT_EQ(image->height, box.rows() * window_.cellHeight);

        // Kitty's screen over the picture's area, pixel by pixel.
        const MarkIndex marks;
        int wrongCells = 0;
        int wrongPixels = 0;
        for (int y = 0; y < e.areaHeight; ++y)
            for (int x = 0; x < e.areaWidth; ++x) {
                const int column = pane_.column + x / window_.cellWidth;
                const int row = pane_.row + y / window_.cellHeight;
                Rgb shown{0, 0, 0};
                if (const auto cell = placeholderAt(*term_, marks, column, row)) {
                    const int imageX = cell->column * window_.cellWidth + x % window_.cellWidth;
                    const int imageY = cell->row * window_.cellHeight + y % window_.cellHeight;
                    if (cell->row != row - box.top || cell->column != column - box.left) {
                        if (x % window_.cellWidth == 0 && y % window_.cellHeight == 0 &&
                            ++wrongCells <= 3)
                            ADD_FAILURE() << "cell " << column << "," << row << " names "
                                          << cell->column << "," << cell->row;
                        continue;
                    }
                    shown = pixelAt(*image, imageX, imageY);
                } else if (term_->character(column + 1, row + 1) != U' ' ||
                           coloured(*term_, column, row)) {
                    shown = {255, 0, 255}; // neither picture nor black
                }
                const bool inside =
                    x >= e.left && x < e.left + e.width && y >= e.top && y < e.top + e.height;
                const Rgb want =
                    inside ? colourAt(art, (x - e.left) / e.factor, (y - e.top) / e.factor)
                           : Rgb{0, 0, 0};
                if (shown != want && ++wrongPixels <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " of the pane shows " << shown[0]
                                  << "," << shown[1] << "," << shown[2] << " instead of " << want[0]
                                  << "," << want[1] << "," << want[2];
            }
        EXPECT_EQ(wrongCells, 0) << "placeholders naming other cells";
        EXPECT_EQ(wrongPixels, 0) << "pixels kitty shows wrong (factor " << e.factor << ")";
    }

    /// A key gives the main screen back; kitty drops the image; Alt+X ends the program, and
    /// with it tmux.
    void expectAKeyEndsThePicture() {
        const std::size_t before = term_->output().size();
        term_->sendKey(Key::Space);
        ASSERT_TRUE(term_->waitFor([&] { return showsMainScreen(); }, kGenerous)) << term_->dump();
        EXPECT_EQ(placeholderBox(*term_).cells, 0) << term_->dump();
        EXPECT_NE(term_->output().find("\x1b_Ga=d", before), std::string::npos)
            << "kitty keeps the image";
        term_->sendKey(Key::AltX);
        EXPECT_TRUE(term_->waitForExit(kGenerous)) << "tmux still runs";
    }

    /// The picture in symbols: no placeholder, nothing for kitty but maybe the start-up query.
    void expectSymbols(const ResourceFixture& art) {
        const Expected e = expected(art);
        EXPECT_EQ(placeholderBox(*term_).cells, 0) << term_->dump();
        EXPECT_EQ(sincePicture().find("\x1b_G"), std::string::npos)
            << "a kitty command passed tmux with the picture";
        for (const KittyCommand& command : kittyCommands(term_->output()))
            EXPECT_EQ(command.keys.at("a"), "q") << "an image passed tmux";
        const int middleColumn = pane_.column + (e.left + e.width / 2) / window_.cellWidth;
        const int middleRow = pane_.row + (e.top + e.height / 2) / window_.cellHeight;
        int shown = 0;
        for (int row = middleRow - 2; row <= middleRow + 2; ++row)
            for (int column = middleColumn - 2; column <= middleColumn + 2; ++column)
                shown += coloured(*term_, column, row) ? 1 : 0;
        EXPECT_EQ(shown, 25) << "no picture of symbols in the middle\n" << term_->dump();
    }

    TempDir dir_;
    std::optional<std::string> tmux_;
    std::unique_ptr<TmuxServer> server_;
    std::unique_ptr<PtyTerminal> term_;
    Window window_;
    Pane pane_;
    std::size_t shownFrom_ = 0;
};

TEST_F(TmuxInKitty, APaneOfTheWholeWindowShowsThePictureInPixels) {
    struct Case {
        const char* what;
        const char* status;
        Window window;
        Pane pane;
    };
    // Cells of 21 x 19: the picture twice its size, not on whole cells. tmux's status line on
    // top moves the pane, and the placeholders with it, a row down.
    const Case cases[] = {
        {"no status line", "off", {80, 25, 21, 19}, {0, 0, 80, 25}},
        {"the status line on top",
         "on\nset -g status-position top",
         {80, 26, 21, 19},
         {0, 1, 80, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ResourceFixture art = testArt();
        start(art, true, c.status, c.window, c.pane);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(showPicture([&] {
            return placeholderBox(*term_).cells > 0 &&
                   sincePicture().find("\x1b_Ga=p,U=1") != std::string::npos;
        })) << term_->dump();
        expectKittyShowsThePicture(art);
        expectAKeyEndsThePicture();
        term_.reset();
        server_.reset();
        std::remove(dir_.file("go").c_str());
    }
}

TEST_F(TmuxInKitty, APictureOfMegabytesPassesWhole) {
    // Cells of 33 x 32: the picture at its own size, in 32 x 24 cells with black beside it.
    const ResourceFixture art = noisyArt();
    start(art, true, "off", {80, 25, 33, 32}, {0, 0, 80, 25});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showPicture([&] { return placeholderBox(*term_).cells > 0; })) << term_->dump();
    term_->settle(std::chrono::milliseconds(500));
    EXPECT_GT(sincePicture().size(), kLongestTmuxPassthrough)
        << "the picture fits in one passthrough string, as it is not meant to";
    expectKittyShowsThePicture(art);
    expectAKeyEndsThePicture();
}

TEST_F(TmuxInKitty, APaneBesideAnotherGetsSymbolsAndLeavesTheOtherAlone) {
    // The program's pane keeps 80 columns; the other one, 19 wide, is full of "o".
    std::string other;
    for (int row = 0; row < 24; ++row)
        other += std::string(19, 'o') + "\n";
    writeFileBytes(dir_.file("other.txt"), std::vector<std::uint8_t>(other.begin(), other.end()));
    const ResourceFixture art = testArt();
    start(art, true, "off", {100, 25, 21, 19}, {0, 0, 80, 25},
          {";", "split-window", "-d", "-h", "-l", "19", "cat other.txt; exec sleep 600"});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(term_->text(82, 1, 19), std::string(19, 'o')) << term_->dump();
    ASSERT_TRUE(showPicture([] { return true; })) << term_->dump();
    expectSymbols(art);
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(term_->text(82, row, 19), std::string(19, 'o')) << "row " << row << " drawn over";
    term_->sendKey(Key::Space);
    ASSERT_TRUE(term_->waitFor([&] { return showsMainScreen(); }, kGenerous)) << term_->dump();
    term_->sendKey(Key::AltX);
}

TEST_F(TmuxInKitty, WithoutPassthroughOrTheColoursOfTheImageThePictureIsSymbols) {
    struct Case {
        const char* what;
        bool passthrough;
        const char* clientTerm;
    };
    // With 8 colours tmux would turn the image's id, colour 254 of the placeholder cells, into
    // one of them: kitty would show none of the image.
    const Case cases[] = {
        {"passthrough not allowed", false, "xterm-kitty"},
        {"kitty as TERM=xterm, of 8 colours", true, "xterm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ResourceFixture art = testArt();
        start(art, c.passthrough, "off", {80, 25, 21, 19}, {0, 0, 80, 25}, {}, c.clientTerm);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(showPicture([] { return true; })) << term_->dump();
        expectSymbols(art);
        term_->sendKey(Key::Space);
        ASSERT_TRUE(term_->waitFor([&] { return showsMainScreen(); }, kGenerous)) << term_->dump();
        term_->sendKey(Key::AltX);
        EXPECT_TRUE(term_->waitForExit(kGenerous)) << "tmux still runs";
        term_.reset();
        server_.reset();
        std::remove(dir_.file("go").c_str());
    }
}

} // namespace
} // namespace pixva::test
