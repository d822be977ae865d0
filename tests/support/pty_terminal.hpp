// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pseudo-terminal read back through a terminal emulator: a program of the build running on
// it for end-to-end tests, or a terminal device of the test's own process.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <vterm.h>

namespace pixva::test {

enum class Key {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    Enter,
    Space,
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    AltX,
    Escape,
    Backspace,
    Tab,
};

/// The bytes xterm sends for a key.
std::string_view keySequence(Key key);

enum class MouseButton { Left = 0, Middle = 1, Right = 2 };

/// A cell's colours as PC text colour numbers 0-15.
struct CellColours {
    int foreground = 7;
    int background = 0;
    bool operator==(const CellColours&) const = default;
};

/// Red, green and blue (0-255) of a PC text colour number 0-15 in the VGA text palette.
std::array<int, 3> vgaTextRgb(int pcColour);
/// The PC colour number nearest to an RGB colour of the VGA text palette.
int pcColourFromRgb(int red, int green, int blue);
/// The PC colour number of an ANSI/xterm colour index 0-15 (blue and red swap places); the
/// same swap turns a PC colour number into its ANSI index.
int pcColourFromAnsiIndex(int index);

/// The emulated terminal's window in pixels, and how it answers the program's questions about
/// pictures: as the emulator does (primary device attributes without sixel, nothing else), with
/// the given answers instead, or not at all.
struct TerminalModel {
    int widthPixels = 0; // 0: the size in pixels is not told
    int heightPixels = 0;
    bool silent = false;
    std::string deviceAttributes{}; // e.g. "\x1b[?62;4c"; empty: the emulator's own
    std::string kittyGraphics{};    // answer to the graphics query; empty: none
    std::string version{};          // answer to XTVERSION; empty: none
    std::string status{"\x1b[0n"};  // answer to the status report; empty: none
    // Answers to XTSMGRAPHICS: the sixel size now and at most, the colour registers, and to
    // the request for 256 registers; empty: none.
    std::string sixelGeometry{};
    std::string sixelMostGeometry{};
    std::string colourRegisters{};
    std::string colourRegisterGrant{};
};

/// A pseudo-terminal whose output a terminal emulator shows, so that tests can type, click and
/// read cells, colours and the cursor. Either a program runs on it (PtyTerminal), or a device
/// of this process writes to `programSide()`.
class EmulatedTerminal {
  public:
    using Clock = std::chrono::steady_clock;

    /// A raw pseudo-terminal of the size for a device driven in this process. A reader thread
    /// takes its output meanwhile, so that large writes of the device never block the test.
    explicit EmulatedTerminal(int columns = 80, int rows = 25);
    virtual ~EmulatedTerminal();
    EmulatedTerminal(const EmulatedTerminal&) = delete;
    EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

    /// The program's side of the terminal.
    int programSide() const { return slave_; }

    void send(std::string_view bytes);
    void sendKey(Key key) { send(keySequence(key)); }
    /// Types text as it stands (UTF-8), then Enter when asked.
    void type(std::string_view text, bool enter = false);

    /// SGR mouse reports; columns and rows count from 1.
    void press(int column, int row, MouseButton button = MouseButton::Left);
    void release(int column, int row, MouseButton button = MouseButton::Left);
    /// Press, and release once the program has read the press, as a hand's click that the
    /// program sees held for a pass of its own.
    void click(int column, int row, MouseButton button = MouseButton::Left);
    /// Pumps until the program has read everything sent to it; false on timeout.
    bool waitForInputRead(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    /// Reads what the program wrote so far, waiting at most `timeout` for the first byte.
    /// Returns true when something arrived.
    bool pump(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    /// Pumps until the output is quiet for `quiet`; the bytes that came meanwhile.
    std::string drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(30));
    /// Pumps until `done` holds with the output quiet for `quiet`, or until `timeout`.
    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10),
                 std::chrono::milliseconds quiet = std::chrono::milliseconds(40));
    /// Pumps until `text` stands on `row` (anywhere in it, or from `column` when given).
    bool waitForText(int row, std::string_view text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10), int column = 0);
    /// Pumps until no output came for `quiet`.
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150),
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Whether the program still runs; a device of this process always does.
    virtual bool running() { return true; }

    /// A new window size: the emulator takes it, the program gets its SIGWINCH.
    void resize(int columns, int rows);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    /// The window's new size in pixels, its cells unchanged; the program gets SIGWINCH.
    void setPixelSize(int widthPixels, int heightPixels);
    /// Closes the terminal's side: the program's input ends.
    void hangUp();

    /// The text of a row, every cell as UTF-8, blanks kept.
    std::string rowText(int row) const;
    /// `length` cells from `column` of `row`.
    std::string text(int column, int row, int length) const;
    /// One cell as UTF-8.
    std::string cellText(int column, int row) const { return text(column, row, 1); }
    /// The first character of a cell; a blank for an unwritten one.
    char32_t character(int column, int row) const;
    /// The emulator's own record of a cell, colours as the program sent them.
    VTermScreenCell cell(int column, int row) const;
    CellColours colours(int column, int row) const;
    int foreground(int column, int row) const { return colours(column, row).foreground; }
    int background(int column, int row) const { return colours(column, row).background; }
    /// True when every cell of the range has these colours.
    bool spanHasColours(int column, int row, int length, CellColours expected) const;
    /// True when a picture drawn in text shows white here: a blank on white or a white block.
    bool showsWhite(int column, int row) const;
    /// Whole screen, one line a row, for failure messages.
    std::string dump() const;

    bool cursorVisible() const { return cursorVisible_; }
    /// 1 block, 2 underline, 3 bar (libvterm's numbers).
    int cursorShape() const { return cursorShape_; }
    std::pair<int, int> cursorPosition() const;
    /// The mouse mode the program asked for (0 = off), as libvterm tracks it.
    int mouseMode() const { return mouseMode_; }
    bool alternateScreen() const { return alternateScreen_; }
    /// Number of BEL characters seen.
    int bells() const { return bells_; }
    /// Every byte the program wrote, in order.
    const std::string& output() const { return output_; }

  protected:
    /// The terminal side of a pseudo-terminal opened with a program on it; the program's side
    /// is opened again by name to see how much input it has not read yet.
    EmulatedTerminal(int master, int columns, int rows, TerminalModel model);

  private:
    friend struct PtyCallbacks;
    void startEmulator();
    /// Output waiting at the terminal's side, waiting at most `wait` ms for the first byte.
    std::string readOutput(int wait);
    void stopReader();
    /// Answers the questions in the output not yet looked at, as the model says.
    void answerQueries();
    /// Output read from the terminal's side, to the emulator and the record.
    void take(const std::string& bytes);
    /// Takes everything a device of this process has written so far.
    void takeWrittenOutput();
    /// Bytes sent to the program's side that it has not read yet.
    int unreadInput() const;

    int columns_;
    int rows_;
    int master_ = -1;
    int slave_ = -1;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string output_;
    bool cursorVisible_ = true;
    int cursorShape_ = 1;
    int mouseMode_ = 0;
    bool alternateScreen_ = false;
    int bells_ = 0;
    TerminalModel model_;
    std::size_t queriesSeen_ = 0; // output before this is answered
    // Where the output stands in an application program command (ESC _ ... ESC \) or a device
    // control string (ESC P ... ESC \, sixel), which the emulator does not draw and, for the
    // megabytes of a picture, does not always survive.
    enum class CommandState { Outside, Escape, Inside, InsideEscape };
    CommandState commandState_ = CommandState::Outside;
    /// The output without its application program commands, for the emulator.
    std::string withoutCommands(std::string_view bytes);
    unsigned marks_ = 0; // marks written behind a device's output

    // Only for a device of this process: its writes would block with nobody reading.
    std::thread reader_;
    std::atomic<bool> stopReading_{false};
    std::mutex receivedMutex_;
    std::condition_variable receivedSignal_;
    std::string received_;
};

/// Runs a program of the build in an 80 x 25 pseudo-terminal.
class PtyTerminal : public EmulatedTerminal {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    using Environment = std::vector<std::pair<std::string, std::string>>;

    /// Starts `program` (a path, or a name looked up in PIXVA_BINARY_DIR) with `args` in
    /// `workingDirectory`. TERM, LANG and LC_ALL are set for an xterm speaking UTF-8; `extraEnv`
    /// adds or replaces variables. The terminal starts at `columns` x `rows`, with `model`'s
    /// pixels and answers.
    PtyTerminal(const std::string& program, std::vector<std::string> args,
                const std::filesystem::path& workingDirectory, const Environment& extraEnv = {},
                int columns = kColumns, int rows = kRows, TerminalModel model = {});
    /// Kills the program if it still runs.
    ~PtyTerminal() override;

    /// The interactive program of this build.
    static std::string pixvaPath();

    /// Pumps until the program has ended; its exit status, or nullopt on timeout or a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool running() override;
    /// The program's process id.
    int pid() const { return pid_; }
    /// The signal that ended the program; 0 while it runs or when it exited.
    int endingSignal() const { return endingSignal_; }

  private:
    struct Started {
        int master;
        int pid;
    };
    PtyTerminal(Started started, int columns, int rows, TerminalModel model);
    static Started start(const std::string& program, std::vector<std::string> args,
                         const std::filesystem::path& workingDirectory, const Environment& extraEnv,
                         int columns, int rows, const TerminalModel& model);
    void reap(bool block);

    int pid_ = -1;
    std::optional<int> exitStatus_;
    bool signalled_ = false;
    int endingSignal_ = 0;
};

} // namespace pixva::test
