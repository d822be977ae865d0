// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal backend, read back through a terminal emulator: what it sends must show the same
// characters, colours and cursor as the virtual screen holds.
#include "platform/cp437.hpp"
#include "platform/pc_keys.hpp"
#include "platform/terminal/terminal_device.hpp"
#include "tests/support/pty_terminal.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>
#include <vterm.h>

namespace pixva {
namespace {

using test::EmulatedTerminal;

// Mode 1049 switches to the alternate screen and back. All other fields keep their defaults, which
// the tests below use as UTF-8, 16 colours and a mouse; a test that needs something else changes
// its copy.
TerminalDescription xtermUtf8() {
    TerminalDescription xterm;
    xterm.enterScreen = "\x1b[?1049h";
    xterm.leaveScreen = "\x1b[?1049l";
    return xterm;
}

/// Every byte and every attribute once: cell i holds byte i % 256 in attribute (i * 7) % 256.
CellGrid everyByteAndColour() {
    // As 7 and 256 have no common factor, the first 256 cells already go through all attributes.
    // Cell 37 holds byte 37 in attribute 259 % 256 = 3, and cell 293 holds the same pair again.
    CellGrid cells{};
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] =
            Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 7) % 256)};
    return cells;
}

// Draws the whole grid once in each colour mode on a fresh emulator and compares cell by cell. The
// ASSERT forms stop at the first wrong cell, where EXPECT could report thousands.
TEST(TerminalDeviceTest, ShowsEveryCp437ByteAndPcColour) {
    struct Mode {
        const char* what;
        bool trueColour;
    };
    for (const Mode mode : {Mode{"16 colours", false}, Mode{"true colour", true}}) {
        EmulatedTerminal term;
        TerminalDescription xterm = xtermUtf8();
        // COLORTERM's value is what selects the mode; an empty one leaves the 16 palette colours.
        xterm.colorTerm = mode.trueColour ? "truecolor" : "";
        TerminalDevice device(term.programSide(), term.programSide(), xterm);
        const CellGrid cells = everyByteAndColour();
        device.present(cells, 1, 1, CursorShape::Hidden);
        term.drain();
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                // Screen positions count from 1 and the grid from 0: column 80 in row 25 is index
                // 24 * 80 + 79 = 1999, the last cell.
                const Cell& want = cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
                ASSERT_EQ(term.character(column, row), cp437ToUnicode(want.character))
                    << mode.what << " byte " << int{want.character} << " at " << column << ","
                    << row;
                const auto shown = term.cell(column, row);
                // The low four bits are the foreground and the high four the background, so 0x4F
                // is 15 on 4. The background uses all 16 values, with no bit taken for blinking.
                const int fg = want.attribute & 0x0F;
                const int bg = want.attribute >> 4;
                if (mode.trueColour) {
                    ASSERT_TRUE(VTERM_COLOR_IS_RGB(&shown.fg));
                    ASSERT_EQ((std::array<int, 3>{shown.fg.rgb.red, shown.fg.rgb.green,
                                                  shown.fg.rgb.blue}),
                              test::vgaTextRgb(fg));
                    ASSERT_EQ((std::array<int, 3>{shown.bg.rgb.red, shown.bg.rgb.green,
                                                  shown.bg.rgb.blue}),
                              test::vgaTextRgb(bg));
                } else {
                    // PC and ANSI number the colours differently: blue is 1 on the PC and 4 in
                    // ANSI, red the other way round. An index passed through unchanged would show
                    // blue as red.
                    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&shown.fg)) << column << "," << row;
                    ASSERT_EQ(shown.fg.indexed.idx, test::pcColourFromAnsiIndex(fg))
                        << "foreground " << fg << " at " << column << "," << row;
                    ASSERT_EQ(shown.bg.indexed.idx, test::pcColourFromAnsiIndex(bg))
                        << "background " << bg << " at " << column << "," << row;
                }
                // The bright colours 8 to 15 must come from the colour itself, as bold could also
                // change the font.
                ASSERT_EQ(shown.attrs.bold, 0u);
            }
        }
    }
}

TEST(TerminalDeviceTest, NoByteOfANameReachesTheTerminalRaw) {
    EmulatedTerminal term;
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    CellGrid cells{};
    // The literal is split after \x9b because a hex escape takes in all hex digits that follow;
    // "\x9b31" would be read as one number too large for a char.
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J\x9b"
                                "31m\r\n";
    for (std::size_t i = 0; i < hostile.size(); ++i)
        cells[i] = Cell{static_cast<std::uint8_t>(hostile[i]), 0x07};
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::string sent = term.drain();
    for (char c : sent) {
        // Where char is signed, the UTF-8 bytes from 0x80 up would be negative and fail the
        // comparison with 0x20.
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes appear only as our own sequences: ESC, never BEL, CR, LF or C1 alone.
        EXPECT_TRUE(byte >= 0x20 || byte == 0x1B) << "raw control byte " << int{byte};
    }
    EXPECT_EQ(term.text(1, 1, 4), "←]0;");
    // ESC and "]0;owned" take columns 1 to 9, so BEL stands in column 10 as • and the next ESC in
    // column 11 as ←.
    EXPECT_EQ(term.text(10, 1, 2), "•←");
    EXPECT_EQ(term.bells(), 0);
}

// Presents the same grid twice, then with one cell changed, then after invalidate, and measures
// the bytes sent each time.
TEST(TerminalDeviceTest, SendsOnlyWhatChanged) {
    EmulatedTerminal term;
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    CellGrid cells{};
    cells.fill(Cell{' ', 0x17});
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::size_t full = term.drain().size();
    device.present(cells, 1, 1, CursorShape::Hidden);
    EXPECT_EQ(term.drain(), "") << "nothing changed, nothing sent";
    // Index 409 is row 409 / 80 + 1 = 6 and column 409 % 80 + 1 = 10.
    cells[5 * 80 + 9] = Cell{0x84, 0x4F}; // ä white on red at 10,6
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::string delta = term.drain();
    EXPECT_LT(delta.size(), 30u) << "one cell";
    // The grid has 2000 cells of at least one byte each, and the sequences for colours and
    // position come on top.
    EXPECT_GT(full, 2000u);
    EXPECT_EQ(term.text(10, 6, 1), "ä");
    EXPECT_EQ(term.cell(10, 6).bg.indexed.idx, 1) << "PC red is ANSI 1";
    EXPECT_EQ(term.cell(11, 6).bg.indexed.idx, 4) << "PC blue is ANSI 4";

    // present leaves out what it has already sent, so an unchanged grid is drawn again only once
    // the device has forgotten what the terminal shows.
    device.invalidate();
    device.present(cells, 1, 1, CursorShape::Hidden);
    EXPECT_GT(term.drain().size(), 2000u) << "after invalidate everything again";
}

TEST(TerminalDeviceTest, CursorHiddenOrUnderlineAtItsCell) {
    EmulatedTerminal term;
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    CellGrid cells{};
    device.present(cells, 1, 1, CursorShape::Hidden);
    term.drain();
    EXPECT_FALSE(term.cursorVisible());
    device.present(cells, 42, 20, CursorShape::Underline);
    term.drain();
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_EQ(term.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_EQ(term.cursorPosition(), (std::pair{42, 20}));
    // Row 20, column 42 is the cell the cursor stood on. Writing a character moves the terminal's
    // cursor along, so present has to place it after the cells, and it must end at column 43 in
    // any case.
    cells[19 * 80 + 41] = Cell{'a', 0x4F};
    device.present(cells, 43, 20, CursorShape::Underline);
    term.drain();
    EXPECT_EQ(term.cursorPosition(), (std::pair{43, 20}));
    EXPECT_TRUE(term.cursorVisible());
    device.present(cells, 43, 20, CursorShape::Hidden);
    term.drain();
    EXPECT_FALSE(term.cursorVisible());
}

TEST(TerminalDeviceTest, WithoutUtf8LinesUseTheTerminalsLineDrawing) {
    EmulatedTerminal term;
    TerminalDescription xterm = xtermUtf8();
    xterm.codeset = "ANSI_X3.4-1968";
    // ESC ( 0 selects the DEC line drawing set, in which ASCII letters appear as lines, and ESC (
    // B goes back to ASCII. Without the way back, the letters after a line would turn into lines
    // too.
    xterm.enterLineDrawing = "\x1b(0";
    xterm.leaveLineDrawing = "\x1b(B";
    TerminalDevice device(term.programSide(), term.programSide(), xterm);
    CellGrid cells{};
    // CP437 has one byte for each of these characters, so byte i goes into cell i and the text
    // takes 14 columns.
    const std::string line = utf8ToCp437("╔═╤╗║│ä►Größe┘");
    for (std::size_t i = 0; i < line.size(); ++i)
        cells[i] = Cell{static_cast<std::uint8_t>(line[i]), 0x17};
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::string sent = term.drain();
    for (char c : sent)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << "only ASCII bytes";
    // Each character is replaced by exactly one, so that the columns stay in place: double lines
    // become single ones, ► becomes > and ß a single s. Umlauts lose their dots.
    EXPECT_EQ(term.text(1, 1, 14), "┌─┬┐││a>Grose┘");
}

// The terminal of 60 x 20 is too narrow for the screen's 80 columns. The device then shows only
// the notice and throws input away, apart from the keys that quit, until a resize makes room.
TEST(TerminalDeviceTest, TooSmallTerminalShowsANoticeDropsKeysAndQuitsOnAltX) {
    EmulatedTerminal term(60, 20);
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    device.setTooSmallNotice([](int columns, int rows) {
        return "Zu klein: " + std::to_string(columns) + " x " + std::to_string(rows);
    });
    int quits = 0;
    device.setQuitHandler([&] { ++quits; });
    CellGrid cells{};
    cells.fill(Cell{'#', 0x17});
    device.present(cells, 1, 1, CursorShape::Hidden);
    term.drain();
    EXPECT_EQ(term.text(1, 1, 17), "Zu klein: 60 x 20");
    EXPECT_EQ(term.character(1, 5), U' ') << "no screen cells behind the notice";
    EXPECT_FALSE(device.showsScreen());

    std::deque<std::uint16_t> keys;
    MouseState mouse;
    struct Typed {
        const char* bytes;
        int quits;
    };
    // The quit count is a running total and does not start again for each entry. F1, q and a mouse
    // press leave it at 0, Alt+X, sent as ESC x, makes it 1, and Ctrl+C, byte 3, makes it 2.
    for (const Typed& t : {Typed{"\x1bOP", 0}, Typed{"q", 0}, Typed{"\x1b[<0;5;5M", 0},
                           Typed{"\x1bx", 1}, Typed{"\x03", 2}}) {
        term.type(t.bytes);
        device.poll(200, keys, mouse);
        EXPECT_TRUE(keys.empty()) << t.bytes;
        EXPECT_EQ(mouse.buttons, 0) << t.bytes;
        EXPECT_EQ(quits, t.quits) << t.bytes;
    }

    term.resize(80, 25);
    // No present follows the resize, so poll itself must notice the new size and redraw from the
    // cells given before.
    device.poll(1000, keys, mouse);
    EXPECT_TRUE(device.showsScreen());
    term.drain();
    EXPECT_EQ(term.character(80, 25), U'#') << "redrawn in full at the new size";
    term.type("\x1bOP");
    EXPECT_TRUE(device.poll(1000, keys, mouse));
    // The queue must hold exactly one key. The F1 and the q typed while the notice was shown are
    // gone for good and not kept for later.
    EXPECT_EQ(keys, std::deque<std::uint16_t>{keys::F1}) << "nothing typed before comes late";
}

TEST(TerminalDeviceTest, NoticeBreaksBetweenWordsAndUsesTheTerminalsGlyphs) {
    EmulatedTerminal term(24, 10);
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    // The notice is handed over in CP437 like the cells, and the device turns it into what the
    // terminal can show.
    device.setTooSmallNotice(
        [](int, int) { return utf8ToCp437("Bitte das Fenster vergrößern, Alt+X beendet."); });
    device.present(CellGrid{}, 1, 1, CursorShape::Hidden);
    term.drain();
    // With 24 columns, "Bitte das Fenster" takes 17 and the next word would need 12 more with its
    // space. The second line is 17 long as well, and " beendet." would make it 26.
    const char* const lines[] = {"Bitte das Fenster", "vergrößern, Alt+X", "beendet.", ""};
    for (int row = 1; row <= 4; ++row) {
        std::string line = term.text(1, row, 24);
        // The text read back covers the full width of the row, so the blanks behind the words are
        // cut off before the comparison.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        EXPECT_EQ(line, lines[row - 1]) << row;
    }
}

// A terminal of 24 rows still shows the screen, without its row 1. All positions shift by one:
// output and cursor go up a row, clicks come back a row further down.
TEST(TerminalDeviceTest, OneRowShortLeavesOutTheTopRowAndMovesClicksDown) {
    EmulatedTerminal term(80, 24);
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    CellGrid cells{};
    // The first cell of each row names the row, from A in row 1 to Y in row 25, so one character
    // tells which row is shown.
    for (int row = 1; row <= kScreenRows; ++row)
        cells[static_cast<std::size_t>((row - 1) * kScreenColumns)] =
            Cell{static_cast<std::uint8_t>('A' + row - 1), 0x17};
    device.present(cells, 5, 20, CursorShape::Underline);
    term.drain();
    EXPECT_TRUE(device.showsScreen());
    EXPECT_EQ(term.character(1, 1), U'B') << "screen row 2 on the first row";
    EXPECT_EQ(term.character(1, 24), U'Y') << "screen row 25 on the last row";
    // Screen row 20 is terminal row 19 while the top row is left out.
    EXPECT_EQ(term.cursorPosition(), (std::pair<int, int>{5, 19}));

    std::deque<std::uint16_t> keys;
    MouseState mouse;
    // A press of the left button in the SGR form: button 0, column 70, row 1.
    term.type("\x1b[<0;70;1M");
    ASSERT_TRUE(device.poll(1000, keys, mouse));
    EXPECT_EQ(mouse.row, 2) << "a click on the first row is on screen row 2";
    EXPECT_EQ(mouse.column, 70);

    term.resize(80, 25);
    // A loaded machine may deliver the resize after the first poll has timed out.
    for (int tries = 0; tries < 50 && term.character(1, 1) != U'A'; ++tries) {
        device.poll(100, keys, mouse);
        term.drain();
    }
    // Row 1 can return only if the device has kept the whole grid, as the test does not present it
    // again.
    EXPECT_EQ(term.character(1, 1), U'A') << "the whole screen again";
    EXPECT_EQ(term.character(1, 25), U'Y');
}

/// A screen of light grey on blue with its four corners lettered.
CellGrid letteredCorners() {
    CellGrid cells;
    cells.fill(Cell{' ', 0x17});
    // Takes positions that count from 1. Only the character is changed through the reference, so
    // the lettered cells keep attribute 0x17.
    const auto at = [&](int column, int row) -> Cell& {
        return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
    };
    at(1, 1).character = 'A';
    at(kScreenColumns, 1).character = 'B';
    at(1, kScreenRows).character = 'C';
    at(kScreenColumns, kScreenRows).character = 'D';
    at(1, 2).character = 'E'; // the first row a short terminal shows
    at(1, kScreenRows - 1).character = 'F';
    return cells;
}

struct PlaceCase {
    int columns, rows;
    // Chooses the row that is missing when the terminal has only 24: row 25 if true, row 1 if
    // false.
    bool keepTopRow;
    int left, top;         // the terminal cell of the screen's first shown cell
    char topLeft, lowLeft; // the letters on the first and last shown row
    int shownRows;
};

TEST(TerminalDeviceTest, ScreenCentredOnBlackAndClicksThroughItsPlace) {
    // The margin is halved and rounded down: 121 columns leave 41, so 20 stay on the left and the
    // screen starts at column 21. In 60 rows 35 are left over, 17 go above, and it starts at row
    // 18. With 81 x 26 the one spare column and row lie to the right and below.
    const PlaceCase cases[] = {
        {80, 25, false, 1, 1, 'A', 'C', 25},  {100, 30, false, 11, 3, 'A', 'C', 25},
        {81, 26, false, 1, 1, 'A', 'C', 25},  {121, 24, false, 21, 1, 'E', 'C', 24},
        {80, 24, true, 1, 1, 'A', 'F', 24},   {100, 24, true, 11, 1, 'A', 'F', 24},
        {100, 30, true, 11, 3, 'A', 'C', 25}, {200, 60, false, 61, 18, 'A', 'C', 25},
    };
    for (const PlaceCase& c : cases) {
        const std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                                 (c.keepTopRow ? " keeping the top row" : "");
        EmulatedTerminal term(c.columns, c.rows);
        TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
        // Set before the first present, so the first drawing already leaves out the right row.
        device.keepTopRowWhenShort(c.keepTopRow);
        device.present(letteredCorners(), 1, 1, CursorShape::Hidden);
        term.drain();
        const int right = c.left + kScreenColumns - 1;
        const int bottom = c.top + c.shownRows - 1;
        EXPECT_EQ(term.character(c.left, c.top), static_cast<char32_t>(c.topLeft)) << what;
        // Only row 1 has a letter at its right end. If the screen starts with row 2, whose first
        // cell is E, a blank is expected there.
        EXPECT_EQ(term.character(right, c.top), c.topLeft == 'A' ? U'B' : U' ') << what;
        EXPECT_EQ(term.character(c.left, bottom), static_cast<char32_t>(c.lowLeft)) << what;
        EXPECT_EQ(term.colours(right, bottom), (test::CellColours{7, 1})) << what;
        // Counted and checked once after the loops, so a wrong margin gives one failure with a
        // dump of the screen and not one for each cell.
        int notBlack = 0;
        for (int row = 1; row <= c.rows; ++row)
            for (int column = 1; column <= c.columns; ++column) {
                const bool inside =
                    column >= c.left && column <= right && row >= c.top && row <= bottom;
                if (inside)
                    continue;
                const VTermScreenCell cell = term.cell(column, row);
                // Black the program set, not the terminal's own background.
                if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || term.background(column, row) != 0 ||
                    term.character(column, row) != U' ')
                    ++notBlack;
            }
        EXPECT_EQ(notBlack, 0) << what << "\n" << term.dump();

        struct Click {
            int column, row;             // in the terminal
            int screenColumn, screenRow; // what the program sees
        };
        // The first shown row is 2 only when the top row is left out. With 24 rows shown the last
        // one is then 2 + 24 - 1 = 25, or 24 when the top row is kept.
        const int firstShown = c.topLeft == 'E' ? 2 : 1;
        // The first two clicks hit opposite corners of the shown screen. The other two lie in the
        // margin and must be reported as column 81, row 26, a place outside the screen, so they
        // cannot hit anything on it.
        const Click clicks[] = {
            {c.left, c.top, 1, firstShown},
            {right, bottom, kScreenColumns, firstShown + c.shownRows - 1},
            {c.left - 1, c.top, kScreenColumns + 1, kScreenRows + 1},
            {c.left, bottom + 1, kScreenColumns + 1, kScreenRows + 1},
        };
        for (const Click& click : clicks) {
            // At 80 x 25 there is neither a column 0 nor a row 26, so both margin clicks are
            // passed over. At 81 x 26 the one below remains.
            if (click.column < 1 || click.row > c.rows)
                continue; // no margin there
            std::deque<std::uint16_t> keys;
            MouseState mouse;
            term.press(click.column, click.row);
            ASSERT_TRUE(device.poll(1000, keys, mouse)) << what;
            EXPECT_EQ(mouse.column, click.screenColumn) << what << " at " << click.column;
            EXPECT_EQ(mouse.row, click.screenRow) << what << " at " << click.row;
            // The release is sent and read here, so it is not still waiting when the next click is
            // polled.
            term.release(click.column, click.row);
            device.poll(1000, keys, mouse);
        }
    }
}

TEST(TerminalDeviceTest, DecodesKeysAndTheLoneEscape) {
    EmulatedTerminal term;
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    std::deque<std::uint16_t> keys;
    MouseState mouse;
    EXPECT_FALSE(device.poll(0, keys, mouse));
    // Up, Page Down and a plain x arrive together; one poll must split them and keep their order.
    term.type("\x1b[A\x1b[6~x");
    EXPECT_TRUE(device.poll(-1, keys, mouse));
    EXPECT_EQ(keys, (std::deque<std::uint16_t>{keys::Up, keys::PageDown, keys::characterKey('x')}));

    keys.clear();
    // ESC is also the first byte of sequences such as ESC [ A, so the device has to find out that
    // nothing follows before it can report the key. It must do so within this one call, and in
    // less than a second.
    term.type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(device.poll(0, keys, mouse)) << "the caller need not wait for the timeout";
    EXPECT_EQ(keys, std::deque<std::uint16_t>{keys::Escape});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    keys.clear();
    term.type("\x1b[<0;12;4M");
    // True stands for a mouse event as well, even if no key was added.
    EXPECT_TRUE(device.poll(-1, keys, mouse));
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(mouse.column, 12);
    EXPECT_EQ(mouse.row, 4);
    EXPECT_EQ(mouse.buttons, 1);
}

TEST(TerminalDeviceTest, MouseReportingAndRestore) {
    EmulatedTerminal term;
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    // The start sequence goes to the alternate screen and hides the cursor; the mouse is switched
    // on separately, since not every terminal has one.
    device.send(device.encoder().startSequence());
    EXPECT_TRUE(device.enableMouse(true));
    const std::string on = term.drain();
    // Mode 1000 reports presses and releases, 1002 adds movement with a button held, and 1006
    // chooses the SGR form that the tests type.
    EXPECT_NE(on.find("\x1b[?1000h\x1b[?1002h\x1b[?1006h"), std::string::npos);
    EXPECT_NE(term.mouseMode(), 0);
    EXPECT_TRUE(term.alternateScreen());
    EXPECT_FALSE(term.cursorVisible());

    CellGrid cells{};
    cells.fill(Cell{'x', 0x4E});
    device.present(cells, 5, 5, CursorShape::Underline);
    term.drain();
    // This one sequence must undo everything, the mouse included, as enableMouse(false) is not
    // called before it.
    device.send(device.encoder().restoreSequence());
    term.drain();
    EXPECT_EQ(term.mouseMode(), 0);
    EXPECT_FALSE(term.alternateScreen());
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_EQ(term.character(1, 1), U' ') << "the user's screen is back";

    TerminalDescription withoutMouse = xtermUtf8();
    // Without a mouse in the description, enableMouse must say no, so the caller learns that no
    // reports will come.
    withoutMouse.mouse = false;
    TerminalDevice console(term.programSide(), term.programSide(), withoutMouse);
    EXPECT_FALSE(console.enableMouse(true));
}

TEST(TerminalDeviceTest, SuspendedForAPictureAndBack) {
    EmulatedTerminal term;
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    CellGrid cells{};
    cells.fill(Cell{'t', 0x07});
    device.present(cells, 1, 1, CursorShape::Hidden);
    term.drain();
    device.suspendForGraphics();
    term.drain();
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::string picture = "\x1b[H\x1b[2Jpicture";
    // Written straight to the descriptor, so the device has no record of what the picture put on
    // the terminal. The result is kept in a variable because some C libraries warn when that of
    // write is ignored.
    [[maybe_unused]] const auto n = ::write(device.outputFd(), picture.data(), picture.size());
    term.drain();
    EXPECT_EQ(term.text(1, 1, 7), "picture") << "nothing drawn over the picture";
    device.resumeFromGraphics();
    // The cells are the same as before the picture. They come back only if resuming makes the
    // device forget what it has sent.
    device.present(cells, 1, 1, CursorShape::Hidden);
    term.drain();
    EXPECT_EQ(term.text(1, 1, 7), "ttttttt");
}

TEST(TerminalDeviceTest, HangupIsReported) {
    EmulatedTerminal term;
    TerminalDevice device(term.programSide(), term.programSide(), xtermUtf8());
    bool hungUp = false;
    device.setHangupHandler([&] { hungUp = true; });
    term.hangUp();
    std::deque<std::uint16_t> keys;
    MouseState mouse;
    // With a timeout of -1 and nothing left to read, poll must still return. The false result only
    // says that no input came; the handler tells of the hangup.
    EXPECT_FALSE(device.poll(-1, keys, mouse));
    EXPECT_TRUE(hungUp);
}

} // namespace
} // namespace pixva
