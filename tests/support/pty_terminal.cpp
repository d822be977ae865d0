// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pty_terminal.hpp"

#include "platform/cp437.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace pixva::test {

namespace {

// Plays the terminal for a program under test and keeps a libvterm screen that tests can query.
// EmulatedTerminal alone opens both pty ends for a device in the test process and reads on a
// thread; PtyTerminal forks a child and hands over its master end. Output goes through pump,
// readOutput and take into the raw record and the emulator, while send carries input the other
// way. The screen moves on just when something pumps, so wait or drain before looking at cells.
// Columns and rows count from 1.
struct Rgb {
    int red, green, blue;
};

// The VGA text palette, by PC colour number.
constexpr std::array<Rgb, 16> kVgaPalette{{{0, 0, 0},
                                           {0, 0, 170},
                                           {0, 170, 0},
                                           {0, 170, 170},
                                           {170, 0, 0},
                                           {170, 0, 170},
                                           {170, 85, 0},
                                           {170, 170, 170},
                                           {85, 85, 85},
                                           {85, 85, 255},
                                           {85, 255, 85},
                                           {85, 255, 255},
                                           {255, 85, 85},
                                           {255, 85, 255},
                                           {255, 255, 85},
                                           {255, 255, 255}}};

// Builds an SGR mouse report, whose final letter tells press (M) from release (m). Button value 0
// pressed at column 5, row 3 gives ESC [<0;5;3M.
std::string mouseReport(int column, int row, MouseButton button, bool pressed) {
    return "\x1b[<" + std::to_string(static_cast<int>(button)) + ";" + std::to_string(column) +
           ";" + std::to_string(row) + (pressed ? "M" : "m");
}

} // namespace

// Gives the bytes an xterm sends for the key, with the cursor keys in their normal mode, not the
// application one. The views point at string literals and so stay valid; a value outside the
// enumeration gives an empty view.
std::string_view keySequence(Key key) {
    switch (key) {
    case Key::F1:
        return "\x1bOP";
    case Key::F2:
        return "\x1bOQ";
    case Key::F3:
        return "\x1bOR";
    case Key::F4:
        return "\x1bOS";
    case Key::F5:
        return "\x1b[15~";
    case Key::F6:
        return "\x1b[17~";
    case Key::F7:
        return "\x1b[18~";
    case Key::F8:
        return "\x1b[19~";
    case Key::Enter:
        return "\r";
    case Key::Space:
        return " ";
    case Key::Up:
        return "\x1b[A";
    case Key::Down:
        return "\x1b[B";
    case Key::Right:
        return "\x1b[C";
    case Key::Left:
        return "\x1b[D";
    case Key::PageUp:
        return "\x1b[5~";
    case Key::PageDown:
        return "\x1b[6~";
    case Key::Home:
        return "\x1b[H";
    case Key::End:
        return "\x1b[F";
    case Key::AltX:
        return "\x1bx";
    case Key::Escape:
        return "\x1b";
    case Key::Backspace:
        return "\x7f";
    case Key::Tab:
        return "\t";
    }
    return {};
}

// Only the low four bits count, so the index stays inside the table for any number: 16 gives black
// again.
std::array<int, 3> vgaTextRgb(int pcColour) {
    const Rgb& c = kVgaPalette[static_cast<std::size_t>(pcColour & 15)];
    return {c.red, c.green, c.blue};
}

// Picks the palette entry with the smallest squared distance; on a tie the lower number wins. Grey
// 128,128,128 is 5292 away from colour 7 and 5547 from colour 8, so it becomes 7.
int pcColourFromRgb(int red, int green, int blue) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = kVgaPalette[static_cast<std::size_t>(i)];
        const long d = static_cast<long>(c.red - red) * (c.red - red) +
                       static_cast<long>(c.green - green) * (c.green - green) +
                       static_cast<long>(c.blue - blue) * (c.blue - blue);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int pcColourFromAnsiIndex(int index) {
    // PC order is blue, green, red in bits 0-2; ANSI order is red, green, blue.
    const int low = index & 7;
    // Bits 0 and 2 trade places and green stays. ANSI 1 (red) becomes 4, and ANSI 11 (bright
    // yellow) has low bits 3, which turn into 6 and with the bright bit into 14.
    const int swapped = ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
    return (index & 8) | swapped;
}

// Functions with the plain C signatures libvterm calls. Their user pointer is the terminal that
// startEmulator registered.
struct PtyCallbacks {
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<EmulatedTerminal*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            self->cursorVisible_ = value->boolean != 0;
            break;
        case VTERM_PROP_CURSORSHAPE:
            self->cursorShape_ = value->number;
            break;
        case VTERM_PROP_MOUSE:
            self->mouseMode_ = value->number;
            break;
        case VTERM_PROP_ALTSCREEN:
            self->alternateScreen_ = value->boolean != 0;
            break;
        default:
            break;
        }
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<EmulatedTerminal*>(user)->bells_;
        return 1;
    }
    // Answers of the emulator to the program's queries go back into the terminal.
    static void output(const char* bytes, std::size_t length, void* user) {
        auto* self = static_cast<EmulatedTerminal*>(user);
        if (self->model_.silent || !self->model_.deviceAttributes.empty())
            return; // the model answers in the emulator's place
        answer(self->master_, bytes, length);
    }
    // Repeats after a short write or an interrupted call until all bytes are out. A negative
    // descriptor, as hangUp leaves behind, makes it do nothing.
    static void answer(int fd, const char* bytes, std::size_t length) {
        while (length > 0 && fd >= 0) {
            const ssize_t n = ::write(fd, bytes, length);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                return;
            }
            bytes += n;
            length -= static_cast<std::size_t>(n);
        }
    }
};

namespace {
// libvterm keeps the pointer to this table instead of a copy, so it must outlive every terminal.
// The entries go by position: the fourth is for terminal properties, the fifth for the bell.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, &PtyCallbacks::setTermProp, &PtyCallbacks::bell,
    nullptr, nullptr, nullptr,
};

// Pixel sizes left at 0 tell the program that the terminal does not know them.
winsize windowSize(int columns, int rows, int widthPixels = 0, int heightPixels = 0) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(widthPixels);
    size.ws_ypixel = static_cast<unsigned short>(heightPixels);
    return size;
}
} // namespace

EmulatedTerminal::EmulatedTerminal(int columns, int rows) : columns_(columns), rows_(rows) {
    winsize size = windowSize(columns, rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    // Raw mode keeps the line discipline from echoing input, holding it back until Enter or
    // turning line feeds into CR LF, so both sides see exactly the bytes written.
    termios mode{};
    tcgetattr(slave_, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave_, TCSANOW, &mode);
    // With a non-blocking master, send gets EAGAIN from a full buffer and can read output before
    // it tries again.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    startEmulator();
    // The device runs in this process, so nobody else would empty the pty while the test is inside
    // device code, and a large write would block. The thread just collects bytes under the mutex;
    // the emulator is fed in take, on the caller's side.
    reader_ = std::thread([this] {
        std::array<char, 4096> buffer{};
        while (!stopReading_) {
            pollfd fd{master_, POLLIN, 0};
            // The short timeout lets the thread notice stopReading_ within about 10 ms when no
            // output comes.
            if (::poll(&fd, 1, 10) <= 0)
                continue;
            const ssize_t got = ::read(master_, buffer.data(), buffer.size());
            if (got <= 0)
                continue;
            std::lock_guard lock(receivedMutex_);
            received_.append(buffer.data(), static_cast<std::size_t>(got));
            receivedSignal_.notify_all();
        }
    });
}

EmulatedTerminal::EmulatedTerminal(int master, int columns, int rows, TerminalModel model)
    : columns_(columns), rows_(rows), master_(master), model_(std::move(model)) {
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The slave end is opened as well because unreadInput asks it how much input is pending.
    // O_NOCTTY keeps it from becoming the controlling terminal of the test process.
    if (const char* slaveName = ptsname(master_))
        slave_ = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    startEmulator();
}

// Both constructors call this once the descriptors are set. The callbacks and the alternate screen
// are in place before the reset, which brings the screen into a defined state before any output
// arrives.
void EmulatedTerminal::startEmulator() {
    // libvterm takes rows before columns, here and in vterm_set_size.
    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &PtyCallbacks::output, this);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

// The reader must be gone before master_ is closed, since it polls that descriptor.
EmulatedTerminal::~EmulatedTerminal() {
    stopReader();
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
    if (vterm_)
        vterm_free(vterm_);
}

// Does no harm when called twice or without a reader: after the join the thread is no longer
// joinable.
void EmulatedTerminal::stopReader() {
    stopReading_ = true;
    if (reader_.joinable())
        reader_.join();
}

// Closes the terminal's end while the slave stays open, so the device can meet a lost terminal.
// The -1 makes pump return false from then on and keeps the destructor from closing the descriptor
// again.
void EmulatedTerminal::hangUp() {
    stopReader();
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}

void EmulatedTerminal::resize(int columns, int rows) {
    pump(); // what was drawn for the old size lands there
    winsize size = windowSize(columns, rows);
    // Setting a new size on the pty also makes the kernel send SIGWINCH to its foreground process
    // group.
    ioctl(master_, TIOCSWINSZ, &size);
    vterm_set_size(vterm_, rows, columns);
    columns_ = columns;
    rows_ = rows;
}

// Changes only the reported pixels; the grid of columns and rows stays as it is.
void EmulatedTerminal::setPixelSize(int widthPixels, int heightPixels) {
    model_.widthPixels = widthPixels;
    model_.heightPixels = heightPixels;
    winsize size = windowSize(columns_, rows_, widthPixels, heightPixels);
    ioctl(master_, TIOCSWINSZ, &size);
}

// Looks for known queries in the raw output from queriesSeen_ on and writes the model's replies. A
// model with none of the three strings checked here, and not silent, leaves the queries to the
// emulator.
void EmulatedTerminal::answerQueries() {
    if (!model_.silent && model_.deviceAttributes.empty() && model_.kittyGraphics.empty() &&
        model_.version.empty())
        return;
    // Questions in the order asked; one cut by the end of a read waits for the next.
    const std::pair<std::string_view, const std::string*> questions[] = {
        {"\x1b_Gi=31,s=1,v=1,a=q", &model_.kittyGraphics},
        {"\x1b[>0q", &model_.version},
        {"\x1b[>q", &model_.version}, // the same, its parameter left out (tmux asks so)
        {"\x1b[?2;1;0S", &model_.sixelGeometry},
        {"\x1b[?2;4;0S", &model_.sixelMostGeometry},
        {"\x1b[?1;1;0S", &model_.colourRegisters},
        {"\x1b[?1;3;256S", &model_.colourRegisterGrant},
        {"\x1b[c", &model_.deviceAttributes},
        {"\x1b[5n", &model_.status},
    };
    for (;;) {
        std::size_t first = std::string::npos;
        const std::pair<std::string_view, const std::string*>* asked = nullptr;
        for (const auto& question : questions) {
            const std::size_t at = output_.find(question.first, queriesSeen_);
            // A query that is not found has position npos, which is never below first. With ESC [c
            // at 0 and ESC [>0q at 3, the device attributes are answered first, whatever the table
            // order.
            if (at < first) {
                first = at;
                asked = &question;
            }
        }
        if (asked == nullptr)
            return;
        // Moves on even if no reply is sent, so the same query is not found again. An empty string
        // in the model means that the terminal ignores this question.
        queriesSeen_ = first + asked->first.size();
        if (!model_.silent && !asked->second->empty())
            PtyCallbacks::answer(master_, asked->second->data(), asked->second->size());
    }
}

void EmulatedTerminal::send(std::string_view bytes) {
    // Taken before the write, so that the wait below can tell the new bytes from input still
    // unread.
    const int before = unreadInput();
    const std::size_t length = bytes.size();
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                // The program may itself be stuck writing output and so not reading; taking that
                // output lets both sides go on.
                pump(std::chrono::milliseconds(5));
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // A device of this process reads only when the test polls it, maybe with a short timeout;
    // the kernel hands the bytes to its side later, the later the busier the machine.
    if (reader_.joinable()) {
        // With 2 bytes unread and 3 sent, this waits until 5 are pending. It relies on the device
        // not reading meanwhile; otherwise the count could stay short and the full ten seconds
        // pass.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (unreadInput() < before + static_cast<int>(length) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Bytes the program has not yet read. Without a slave descriptor, or if the request fails, the
// answer is 0, which waitForInputRead takes as everything read.
int EmulatedTerminal::unreadInput() const {
    int unread = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &unread) != 0)
        return 0;
    return unread;
}

void EmulatedTerminal::type(std::string_view text, bool enter) {
    send(text);
    if (enter)
        send("\r");
}

void EmulatedTerminal::press(int column, int row, MouseButton button) {
    send(mouseReport(column, row, button, true));
}

void EmulatedTerminal::release(int column, int row, MouseButton button) {
    send(mouseReport(column, row, button, false));
}

// Press and release go out apart: if one read took in both, a program that samples the button
// state would find it up again and miss the click.
void EmulatedTerminal::click(int column, int row, MouseButton button) {
    press(column, row, button);
    waitForInputRead();
    // The program samples the buttons right after reading; give that pass its moment.
    pump(std::chrono::milliseconds(20));
    release(column, row, button);
}

bool EmulatedTerminal::waitForInputRead(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Checked before running(), so a program that read everything and then ended still counts
        // as having read it.
        if (unreadInput() == 0)
            return true;
        if (Clock::now() >= deadline || !running())
            return false;
        // Taking output here keeps a program that is blocked on writing from never getting to its
        // input.
        pump(std::chrono::milliseconds(2));
    }
}

// Returns what has arrived, waiting at most wait milliseconds for the first bytes; empty means
// nothing came. With a reader thread the bytes come from its buffer, otherwise straight from the
// master.
std::string EmulatedTerminal::readOutput(int wait) {
    if (reader_.joinable()) {
        std::unique_lock lock(receivedMutex_);
        receivedSignal_.wait_for(lock, std::chrono::milliseconds(wait),
                                 [&] { return !received_.empty(); });
        // Hands over the collected bytes and leaves the buffer empty while the lock is held, so no
        // byte is lost or seen twice.
        return std::exchange(received_, {});
    }
    std::string out;
    for (;;) {
        pollfd fd{master_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        std::array<char, 8192> buffer{};
        const ssize_t n = ::read(master_, buffer.data(), buffer.size());
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            break; // EIO: the program closed the terminal
        }
        out.append(buffer.data(), static_cast<std::size_t>(n));
        // Only the first poll waits. After that the loop gathers what is already there and ends as
        // soon as the pty is empty.
        wait = 0;
    }
    return out;
}

// One step of reading and showing. False means that nothing came within the timeout or that the
// master is closed; after true the screen and output_ are up to date.
bool EmulatedTerminal::pump(std::chrono::milliseconds timeout) {
    if (master_ < 0)
        return false;
    const std::string bytes = readOutput(static_cast<int>(timeout.count()));
    if (bytes.empty())
        return false;
    take(bytes);
    return true;
}

void EmulatedTerminal::take(const std::string& bytes) {
    // The raw bytes are recorded before the commands are cut out, since answerQueries must still
    // find graphics queries that the emulator never gets.
    output_ += bytes;
    // The emulator sizes a stack buffer by the whole input it is given after printable text:
    // megabytes read at once would overflow the stack.
    const std::string shown = withoutCommands(bytes);
    // 150000 bytes go in as two slices of 65536 and one of 18928. The parser keeps its state
    // between calls, so a cut inside a sequence does no damage.
    constexpr std::size_t kSlice = 64 * 1024;
    for (std::size_t at = 0; at < shown.size(); at += kSlice)
        vterm_input_write(vterm_, shown.data() + at, std::min(kSlice, shown.size() - at));
    vterm_screen_flush_damage(screen_);
    answerQueries();
}

// Drops the strings that begin with ESC _ or ESC P and run to ESC \, and passes on the rest: "A",
// a graphics command and "B" come out as "AB". The state lives in commandState_, so a command
// spread over several reads is still removed whole.
std::string EmulatedTerminal::withoutCommands(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        switch (commandState_) {
        case CommandState::Outside:
            // The escape is held back until the next byte shows what it starts. At the end of a
            // read it waits for the next call.
            if (c == '\x1b')
                commandState_ = CommandState::Escape;
            else
                out.push_back(c);
            break;
        case CommandState::Escape:
            if (c == '_' || c == 'P') {
                commandState_ = CommandState::Inside;
            } else {
                // It was no command to drop, so the held escape is put back in front of this byte.
                out.push_back('\x1b');
                if (c == '\x1b')
                    break; // another escape starts
                out.push_back(c);
                commandState_ = CommandState::Outside;
            }
            break;
        case CommandState::Inside:
            if (c == '\x1b')
                commandState_ = CommandState::InsideEscape;
            break;
        case CommandState::InsideEscape:
            // Only a backslash right after the escape ends the string; a different byte belongs to
            // its contents.
            commandState_ = c == '\\' ? CommandState::Outside : CommandState::Inside;
            break;
        }
    }
    return out;
}

// Takes output until none has come for the quiet time, and returns the raw bytes added since the
// call, graphics commands included.
std::string EmulatedTerminal::drain(std::chrono::milliseconds quiet) {
    const std::size_t before = output_.size();
    if (reader_.joinable())
        takeWrittenOutput();
    while (pump(quiet)) {
    }
    return output_.substr(before);
}

void EmulatedTerminal::takeWrittenOutput() {
    // A mark written behind the device's output on its side comes out after all of it, however
    // long the reader thread waits for its turn.
    const std::string mark = "\x1b_pixva-test-mark-" + std::to_string(++marks_) + "\x1b\\";
    for (std::string_view rest = mark; !rest.empty();) {
        const ssize_t n = ::write(slave_, rest.data(), rest.size());
        if (n > 0)
            rest.remove_prefix(static_cast<std::size_t>(n));
        else if (errno == EAGAIN) // the device's descriptor may be non-blocking
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else if (errno != EINTR)
            return;
    }
    std::string held;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        // Collected across reads, because the mark may arrive in two parts.
        held += readOutput(10);
        if (const std::size_t at = held.find(mark); at != std::string::npos) {
            // Only the mark goes; bytes around it are kept. It thus reaches neither output_ nor
            // the emulator.
            held.erase(at, mark.size());
            break;
        }
    }
    // Output that came before the deadline is shown even if the mark never turned up.
    if (!held.empty())
        take(held);
}

// Pumps until done() holds on a screen that has been still for the quiet time. With quiet at 50 ms
// and output at 0 and 30 ms, done is first asked at about 80 ms, so a half-drawn screen is not
// taken for the result. At the deadline done() is asked once more, quiet or not.
bool EmulatedTerminal::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                               std::chrono::milliseconds quiet) {
    const auto deadline = Clock::now() + timeout;
    auto lastOutput = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline)
            return done();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (pump(std::min(left, std::chrono::milliseconds(10)))) {
            lastOutput = Clock::now();
            continue;
        }
        if (Clock::now() - lastOutput >= quiet && done())
            return true;
        // A program that has ended may have left output behind; it is taken in before the final
        // answer.
        if (!running() && !pump())
            return done();
    }
}

bool EmulatedTerminal::waitForText(int row, std::string_view wanted,
                                   std::chrono::milliseconds timeout, int column) {
    return waitFor(
        [&] {
            // A column above 0 demands the text exactly there; otherwise it may stand anywhere in
            // the row. In 80 columns, column 3 leaves 78 cells to read.
            if (column > 0)
                return text(column, row, columns_ - column + 1).starts_with(wanted);
            return rowText(row).find(wanted) != std::string::npos;
        },
        timeout);
}

// Returns after the quiet time or at the timeout, without telling which of them it was.
void EmulatedTerminal::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    waitFor([] { return true; }, timeout, quiet);
}

VTermScreenCell EmulatedTerminal::cell(int column, int row) const {
    VTermScreenCell cell{};
    // libvterm counts from 0 and takes the row first, so column 1, row 1 is {0, 0}.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
}

// Gives the first code point of the cell, without combining marks, and a space for an empty cell.
char32_t EmulatedTerminal::character(int column, int row) const {
    const VTermScreenCell c = cell(column, row);
    return c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
}

// length counts columns, not bytes, and the text stops at the right edge. A wide character fills
// two columns but is added once.
std::string EmulatedTerminal::text(int column, int row, int length) const {
    std::string out;
    for (int c = column; c < column + length && c <= columns_; ++c) {
        const VTermScreenCell shown = cell(c, row);
        if (shown.chars[0] == 0) {
            // The right half of a wide character holds nothing; an unwritten cell is a blank.
            if (shown.width == 0)
                continue;
            out.push_back(' ');
            continue;
        }
        // Combining marks follow their base character within the same cell.
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && shown.chars[k] != 0; ++k)
            appendUtf8(out, shown.chars[k]);
    }
    return out;
}

std::string EmulatedTerminal::rowText(int row) const {
    return text(1, row, columns_);
}

CellColours EmulatedTerminal::colours(int column, int row) const {
    const VTermScreenCell shown = cell(column, row);
    // Takes the colour by value, because the conversion to RGB below rewrites it in place.
    auto convert = [&](VTermColor colour, bool foreground) {
        // Default colours count as light grey on black, 7 on 0.
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
            return foreground ? 7 : 0;
        if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
            int index = colour.indexed.idx;
            // Bold text in a dark colour counts as its bright twin: bold ANSI 1 becomes 9, which
            // is PC colour 12.
            if (foreground && shown.attrs.bold && index < 8)
                index += 8;
            return pcColourFromAnsiIndex(index);
        }
        // Indexes from 16 up and direct RGB colours end up at the nearest of the 16 PC colours.
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        return pcColourFromRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
    };
    CellColours result{convert(shown.fg, true), convert(shown.bg, false)};
    // Swapped only after conversion, so that bold brightens the colour set as foreground and not
    // the one shown there.
    if (shown.attrs.reverse)
        std::swap(result.foreground, result.background);
    return result;
}

bool EmulatedTerminal::spanHasColours(int column, int row, int length, CellColours expected) const {
    for (int c = column; c < column + length; ++c)
        if (colours(c, row) != expected)
            return false;
    return true;
}

// A blank on bright white and a full block drawn in bright white look the same, so either one
// counts.
bool EmulatedTerminal::showsWhite(int column, int row) const {
    const std::string shown = cellText(column, row);
    return (shown == " " && background(column, row) == 15) ||
           (shown == "\u2588" && foreground(column, row) == 15);
}

std::string EmulatedTerminal::dump() const {
    std::string out;
    for (int r = 1; r <= rows_; ++r) {
        out += rowText(r);
        out += '\n';
    }
    return out;
}

// libvterm counts from 0, the tests from 1. The pair is column first, then row.
std::pair<int, int> EmulatedTerminal::cursorPosition() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return {pos.col + 1, pos.row + 1};
}

std::string PtyTerminal::pixvaPath() {
    return std::string(PIXVA_BINARY_DIR) + "/pixva";
}

// start runs before the base class is built, since that needs the master descriptor of the forked
// child.
PtyTerminal::PtyTerminal(const std::string& program, std::vector<std::string> args,
                         const std::filesystem::path& workingDirectory, const Environment& extraEnv,
                         int columns, int rows, TerminalModel model)
    : PtyTerminal(start(program, std::move(args), workingDirectory, extraEnv, columns, rows, model),
                  columns, rows, model) {}

PtyTerminal::PtyTerminal(Started started, int columns, int rows, TerminalModel model)
    : EmulatedTerminal(started.master, columns, rows, std::move(model)), pid_(started.pid) {}

PtyTerminal::Started PtyTerminal::start(const std::string& program, std::vector<std::string> args,
                                        const std::filesystem::path& workingDirectory,
                                        const Environment& extraEnv, int columns, int rows,
                                        const TerminalModel& model) {
    // A bare name means a program of this build, not one on PATH; a name with a slash is used as
    // it is.
    std::string path = program;
    if (path.find('/') == std::string::npos)
        path = std::string(PIXVA_BINARY_DIR) + "/" + program;

    std::vector<std::string> argvStrings;
    argvStrings.push_back(path);
    for (auto& a : args)
        argvStrings.push_back(std::move(a));
    // The pointers refer into argvStrings, which must not grow from here on: moving its strings
    // would leave them dangling.
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    winsize size = windowSize(columns, rows, model.widthPixels, model.heightPixels);
    int master = -1;
    // The child gets the slave as its controlling terminal and as standard input, output and
    // error, with the size already set at its first look.
    const int pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (pid == 0) {
        // Fixed terminal and locale settings make the result independent of the shell that started
        // the tests. extraEnv comes after them and can override each one.
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        // Programs may trust these two variables over the size of the pty.
        unsetenv("COLUMNS");
        unsetenv("LINES");
        for (const auto& [name, value] : extraEnv)
            setenv(name.c_str(), value.c_str(), 1);
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return {master, pid};
}

// Asks politely first: up to 50 checks 10 ms apart, about half a second, before SIGKILL. The last
// reap blocks so that no zombie stays behind. All this happens before the base class closes the
// descriptors.
PtyTerminal::~PtyTerminal() {
    if (pid_ > 0 && !exitStatus_ && !signalled_) {
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (running()) {
            kill(pid_, SIGKILL);
            reap(true);
        }
    }
}

void PtyTerminal::reap(bool block) {
    // A child can be collected once only; later its number may belong to another process, so an
    // ending already recorded stops here.
    if (pid_ <= 0 || exitStatus_ || signalled_)
        return;
    int status = 0;
    // With WNOHANG the result is 0 while the child still runs, and nothing is recorded.
    const pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_) {
        if (WIFEXITED(status))
            exitStatus_ = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) {
            signalled_ = true;
            endingSignal_ = WTERMSIG(status);
        } else {
            signalled_ = true;
        }
    }
}

// Also collects an ended child on the way, so a call can change the recorded exit state.
bool PtyTerminal::running() {
    reap(false);
    return pid_ > 0 && !exitStatus_ && !signalled_;
}

// Keeps reading while it waits, because a program blocked on a full pty would never exit. The
// result is empty if the program is still running at the timeout or was ended by a signal.
std::optional<int> PtyTerminal::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running() && Clock::now() < deadline)
        pump(std::chrono::milliseconds(10));
    // Output written just before the end is still in the pty and belongs on the screen.
    while (pump(std::chrono::milliseconds(20))) {
    }
    return exitStatus_;
}

} // namespace pixva::test
