// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal backend, read back through a terminal emulator: what it sends must show the same
// characters, colours and cursor as the virtual screen holds.
#include "platform/cp437.hpp"
#include "platform/pc_keys.hpp"
#include "platform/terminal/terminal_device.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vterm.h>

namespace pixva {
namespace {

// PC colour number to the ANSI index a terminal shows it with.
constexpr int kAnsiIndex[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kVga[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                          {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                          {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                          {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

/// A pseudo-terminal whose output goes into libvterm.
class EmulatedTerminal {
  public:
    explicit EmulatedTerminal(int columns = 80, int rows = 25) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty failed");
        termios mode{};
        tcgetattr(slave, &mode);
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_set_callbacks(screen, &kCallbacks, this);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
        startReader();
    }
    ~EmulatedTerminal() {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        vterm_free(vt);
        if (master >= 0)
            close(master);
        close(slave);
    }

    /// Feeds the emulator with everything the device wrote until it went quiet; returns those
    /// bytes. A reader thread empties the pty meanwhile, so that large writes never block.
    std::string pump() {
        std::string all;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::lock_guard lock(mutex_);
            if (received_.empty())
                break;
            all += received_;
            received_.clear();
        }
        vterm_input_write(vt, all.data(), all.size());
        return all;
    }
    /// Closes the terminal's side of the pty: the program's input ends.
    void hangUp() {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        close(master);
        master = -1;
    }
    void type(std::string_view bytes) {
        [[maybe_unused]] const auto n = ::write(master, bytes.data(), bytes.size());
    }
    void resize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &size);
        vterm_set_size(vt, rows, columns);
    }

    VTermScreenCell cell(int column, int row) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &c);
        return c;
    }
    char32_t character(int column, int row) const {
        const auto c = cell(column, row);
        return c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    }
    std::string text(int column, int row, int length) const {
        std::string out;
        for (int i = 0; i < length; ++i)
            appendUtf8(out, character(column + i, row));
        return out;
    }
    std::pair<int, int> cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return {pos.col + 1, pos.row + 1};
    }

    int master = -1;
    int slave = -1;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    bool cursorVisible = true;
    int cursorShape = 0;
    int mouseMode = 0;
    bool altScreen = false;
    int bells = 0;

  private:
    void startReader() {
        if (reader_.joinable())
            return;
        reader_ = std::thread([this] {
            char buffer[4096];
            while (!stop_) {
                pollfd fd{master, POLLIN, 0};
                if (::poll(&fd, 1, 10) <= 0)
                    continue;
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got <= 0)
                    continue;
                std::lock_guard lock(mutex_);
                received_.append(buffer, static_cast<std::size_t>(got));
            }
        });
    }

    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;

    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<EmulatedTerminal*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE)
            self->cursorVisible = value->boolean != 0;
        else if (prop == VTERM_PROP_CURSORSHAPE)
            self->cursorShape = value->number;
        else if (prop == VTERM_PROP_MOUSE)
            self->mouseMode = value->number;
        else if (prop == VTERM_PROP_ALTSCREEN)
            self->altScreen = value->boolean != 0;
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<EmulatedTerminal*>(user)->bells;
        return 1;
    }
    static constexpr VTermScreenCallbacks kCallbacks = {
        nullptr, nullptr, nullptr, &setTermProp, &bell, nullptr, nullptr, nullptr,
    };
};

TerminalCapabilities xtermUtf8() {
    TerminalCapabilities caps;
    caps.enterScreen = "\x1b[?1049h";
    caps.leaveScreen = "\x1b[?1049l";
    return caps;
}

/// Every byte and every attribute once: cell i holds byte i % 256 in attribute (i * 7) % 256.
CellGrid everyByteAndColour() {
    CellGrid cells{};
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] =
            Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 7) % 256)};
    return cells;
}

TEST(TerminalDeviceTest, ShowsEveryCp437ByteAndPcColour) {
    struct Mode {
        const char* what;
        bool trueColour;
    };
    for (const Mode mode : {Mode{"16 colours", false}, Mode{"true colour", true}}) {
        EmulatedTerminal term;
        TerminalCapabilities caps = xtermUtf8();
        caps.trueColour = mode.trueColour;
        TerminalDevice device(term.slave, term.slave, caps);
        const CellGrid cells = everyByteAndColour();
        device.present(cells, 1, 1, CursorShape::Hidden);
        term.pump();
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const Cell& want = cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
                ASSERT_EQ(term.character(column, row), cp437ToUnicode(want.character))
                    << mode.what << " byte " << int{want.character} << " at " << column << ","
                    << row;
                const auto shown = term.cell(column, row);
                const int fg = want.attribute & 0x0F;
                const int bg = want.attribute >> 4;
                if (mode.trueColour) {
                    ASSERT_TRUE(VTERM_COLOR_IS_RGB(&shown.fg));
                    ASSERT_EQ((Rgb{shown.fg.rgb.red, shown.fg.rgb.green, shown.fg.rgb.blue}),
                              kVga[fg]);
                    ASSERT_EQ((Rgb{shown.bg.rgb.red, shown.bg.rgb.green, shown.bg.rgb.blue}),
                              kVga[bg]);
                } else {
                    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&shown.fg)) << column << "," << row;
                    ASSERT_EQ(shown.fg.indexed.idx, kAnsiIndex[fg])
                        << "foreground " << fg << " at " << column << "," << row;
                    ASSERT_EQ(shown.bg.indexed.idx, kAnsiIndex[bg])
                        << "background " << bg << " at " << column << "," << row;
                }
                ASSERT_EQ(shown.attrs.bold, 0u);
            }
        }
    }
}

TEST(TerminalDeviceTest, NoByteOfANameReachesTheTerminalRaw) {
    EmulatedTerminal term;
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    CellGrid cells{};
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J\x9b"
                                "31m\r\n";
    for (std::size_t i = 0; i < hostile.size(); ++i)
        cells[i] = Cell{static_cast<std::uint8_t>(hostile[i]), 0x07};
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::string sent = term.pump();
    for (char c : sent) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes appear only as our own sequences: ESC, never BEL, CR, LF or C1 alone.
        EXPECT_TRUE(byte >= 0x20 || byte == 0x1B) << "raw control byte " << int{byte};
    }
    EXPECT_EQ(term.text(1, 1, 4), "←]0;");
    EXPECT_EQ(term.text(10, 1, 2), "•←");
    EXPECT_EQ(term.bells, 0);
}

TEST(TerminalDeviceTest, SendsOnlyWhatChanged) {
    EmulatedTerminal term;
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    CellGrid cells{};
    cells.fill(Cell{' ', 0x17});
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::size_t full = term.pump().size();
    device.present(cells, 1, 1, CursorShape::Hidden);
    EXPECT_EQ(term.pump(), "") << "nothing changed, nothing sent";
    cells[5 * 80 + 9] = Cell{0x84, 0x4F}; // ä white on red at 10,6
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::string delta = term.pump();
    EXPECT_LT(delta.size(), 30u) << "one cell";
    EXPECT_GT(full, 2000u);
    EXPECT_EQ(term.text(10, 6, 1), "ä");
    EXPECT_EQ(term.cell(10, 6).bg.indexed.idx, 1) << "PC red is ANSI 1";
    EXPECT_EQ(term.cell(11, 6).bg.indexed.idx, 4) << "PC blue is ANSI 4";

    device.invalidate();
    device.present(cells, 1, 1, CursorShape::Hidden);
    EXPECT_GT(term.pump().size(), 2000u) << "after invalidate everything again";
}

TEST(TerminalDeviceTest, CursorHiddenOrUnderlineAtItsCell) {
    EmulatedTerminal term;
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    CellGrid cells{};
    device.present(cells, 1, 1, CursorShape::Hidden);
    term.pump();
    EXPECT_FALSE(term.cursorVisible);
    device.present(cells, 42, 20, CursorShape::Underline);
    term.pump();
    EXPECT_TRUE(term.cursorVisible);
    EXPECT_EQ(term.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_EQ(term.cursor(), (std::pair{42, 20}));
    cells[19 * 80 + 41] = Cell{'a', 0x4F};
    device.present(cells, 43, 20, CursorShape::Underline);
    term.pump();
    EXPECT_EQ(term.cursor(), (std::pair{43, 20}));
    EXPECT_TRUE(term.cursorVisible);
    device.present(cells, 43, 20, CursorShape::Hidden);
    term.pump();
    EXPECT_FALSE(term.cursorVisible);
}

TEST(TerminalDeviceTest, WithoutUtf8LinesUseTheTerminalsLineDrawing) {
    EmulatedTerminal term;
    TerminalCapabilities caps = xtermUtf8();
    caps.utf8 = false;
    caps.enterLineDrawing = "\x1b(0";
    caps.leaveLineDrawing = "\x1b(B";
    TerminalDevice device(term.slave, term.slave, caps);
    CellGrid cells{};
    const std::string line = utf8ToCp437("╔═╤╗║│ä►Größe┘");
    for (std::size_t i = 0; i < line.size(); ++i)
        cells[i] = Cell{static_cast<std::uint8_t>(line[i]), 0x17};
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::string sent = term.pump();
    for (char c : sent)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << "only ASCII bytes";
    EXPECT_EQ(term.text(1, 1, 14), "┌─┬┐││a>Grose┘");
}

TEST(TerminalDeviceTest, TooSmallTerminalShowsANoticeDropsKeysAndQuitsOnAltX) {
    EmulatedTerminal term(60, 20);
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    device.setTooSmallNotice([](int columns, int rows) {
        return "Zu klein: " + std::to_string(columns) + " x " + std::to_string(rows);
    });
    int quits = 0;
    device.setQuitHandler([&] { ++quits; });
    CellGrid cells{};
    cells.fill(Cell{'#', 0x17});
    device.present(cells, 1, 1, CursorShape::Hidden);
    term.pump();
    EXPECT_EQ(term.text(1, 1, 17), "Zu klein: 60 x 20");
    EXPECT_EQ(term.character(1, 5), U' ') << "no screen cells behind the notice";
    EXPECT_FALSE(device.showsScreen());

    std::deque<std::uint16_t> keys;
    MouseState mouse;
    struct Typed {
        const char* bytes;
        int quits;
    };
    for (const Typed& t : {Typed{"\x1bOP", 0}, Typed{"q", 0}, Typed{"\x1b[<0;5;5M", 0},
                           Typed{"\x1bx", 1}, Typed{"\x03", 2}}) {
        term.type(t.bytes);
        device.poll(200, keys, mouse);
        EXPECT_TRUE(keys.empty()) << t.bytes;
        EXPECT_EQ(mouse.buttons, 0) << t.bytes;
        EXPECT_EQ(quits, t.quits) << t.bytes;
    }

    term.resize(80, 25);
    device.poll(1000, keys, mouse);
    EXPECT_TRUE(device.showsScreen());
    term.pump();
    EXPECT_EQ(term.character(80, 25), U'#') << "redrawn in full at the new size";
    term.type("\x1bOP");
    EXPECT_TRUE(device.poll(1000, keys, mouse));
    EXPECT_EQ(keys, std::deque<std::uint16_t>{keys::F1}) << "nothing typed before comes late";
}

TEST(TerminalDeviceTest, NoticeBreaksBetweenWordsAndUsesTheTerminalsGlyphs) {
    EmulatedTerminal term(24, 10);
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    device.setTooSmallNotice(
        [](int, int) { return utf8ToCp437("Bitte das Fenster vergrößern, Alt+X beendet."); });
    device.present(CellGrid{}, 1, 1, CursorShape::Hidden);
    term.pump();
    const char* const lines[] = {"Bitte das Fenster", "vergrößern, Alt+X", "beendet.", ""};
    for (int row = 1; row <= 4; ++row) {
        std::string line = term.text(1, row, 24);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        EXPECT_EQ(line, lines[row - 1]) << row;
    }
}

TEST(TerminalDeviceTest, OneRowShortLeavesOutTheTopRowAndMovesClicksDown) {
    EmulatedTerminal term(80, 24);
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    CellGrid cells{};
    for (int row = 1; row <= kScreenRows; ++row)
        cells[static_cast<std::size_t>((row - 1) * kScreenColumns)] =
            Cell{static_cast<std::uint8_t>('A' + row - 1), 0x17};
    device.present(cells, 5, 20, CursorShape::Underline);
    term.pump();
    EXPECT_TRUE(device.showsScreen());
    EXPECT_EQ(term.character(1, 1), U'B') << "screen row 2 on the first row";
    EXPECT_EQ(term.character(1, 24), U'Y') << "screen row 25 on the last row";
    EXPECT_EQ(term.cursor(), (std::pair<int, int>{5, 19}));

    std::deque<std::uint16_t> keys;
    MouseState mouse;
    term.type("\x1b[<0;70;1M");
    ASSERT_TRUE(device.poll(1000, keys, mouse));
    EXPECT_EQ(mouse.row, 2) << "a click on the first row is on screen row 2";
    EXPECT_EQ(mouse.column, 70);

    term.resize(80, 25);
    device.poll(300, keys, mouse);
    term.pump();
    EXPECT_EQ(term.character(1, 1), U'A') << "the whole screen again";
    EXPECT_EQ(term.character(1, 25), U'Y');
}

TEST(TerminalDeviceTest, DecodesKeysAndTheLoneEscape) {
    EmulatedTerminal term;
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    std::deque<std::uint16_t> keys;
    MouseState mouse;
    EXPECT_FALSE(device.poll(0, keys, mouse));
    term.type("\x1b[A\x1b[6~x");
    EXPECT_TRUE(device.poll(-1, keys, mouse));
    EXPECT_EQ(keys, (std::deque<std::uint16_t>{keys::Up, keys::PageDown, keys::characterKey('x')}));

    keys.clear();
    term.type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(device.poll(0, keys, mouse)) << "the caller need not wait for the timeout";
    EXPECT_EQ(keys, std::deque<std::uint16_t>{keys::Escape});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    keys.clear();
    term.type("\x1b[<0;12;4M");
    EXPECT_TRUE(device.poll(-1, keys, mouse));
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(mouse.column, 12);
    EXPECT_EQ(mouse.row, 4);
    EXPECT_EQ(mouse.buttons, 1);
}

TEST(TerminalDeviceTest, MouseReportingAndRestore) {
    EmulatedTerminal term;
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    device.send(device.encoder().startSequence());
    EXPECT_TRUE(device.enableMouse(true));
    const std::string on = term.pump();
    EXPECT_NE(on.find("\x1b[?1000h\x1b[?1002h\x1b[?1006h"), std::string::npos);
    EXPECT_NE(term.mouseMode, 0);
    EXPECT_TRUE(term.altScreen);
    EXPECT_FALSE(term.cursorVisible);

    CellGrid cells{};
    cells.fill(Cell{'x', 0x4E});
    device.present(cells, 5, 5, CursorShape::Underline);
    term.pump();
    device.send(device.encoder().restoreSequence());
    term.pump();
    EXPECT_EQ(term.mouseMode, 0);
    EXPECT_FALSE(term.altScreen);
    EXPECT_TRUE(term.cursorVisible);
    EXPECT_EQ(term.character(1, 1), U' ') << "the user's screen is back";

    TerminalCapabilities linuxCaps = xtermUtf8();
    linuxCaps.mouse = false;
    TerminalDevice console(term.slave, term.slave, linuxCaps);
    EXPECT_FALSE(console.enableMouse(true));
}

TEST(TerminalDeviceTest, SuspendedForAPictureAndBack) {
    EmulatedTerminal term;
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    CellGrid cells{};
    cells.fill(Cell{'t', 0x07});
    device.present(cells, 1, 1, CursorShape::Hidden);
    term.pump();
    device.suspendForGraphics();
    term.pump();
    device.present(cells, 1, 1, CursorShape::Hidden);
    const std::string picture = "\x1b[H\x1b[2Jpicture";
    [[maybe_unused]] const auto n = ::write(device.outputFd(), picture.data(), picture.size());
    term.pump();
    EXPECT_EQ(term.text(1, 1, 7), "picture") << "nothing drawn over the picture";
    device.resumeFromGraphics();
    device.present(cells, 1, 1, CursorShape::Hidden);
    term.pump();
    EXPECT_EQ(term.text(1, 1, 7), "ttttttt");
}

TEST(TerminalDeviceTest, HangupIsReported) {
    EmulatedTerminal term;
    TerminalDevice device(term.slave, term.slave, xtermUtf8());
    bool hungUp = false;
    device.setHangupHandler([&] { hungUp = true; });
    term.hangUp();
    std::deque<std::uint16_t> keys;
    MouseState mouse;
    EXPECT_FALSE(device.poll(-1, keys, mouse));
    EXPECT_TRUE(hungUp);
}

} // namespace
} // namespace pixva
