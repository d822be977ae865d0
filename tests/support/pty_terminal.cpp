// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pty_terminal.hpp"

#include "platform/cp437.hpp"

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
#include <thread>
#include <unistd.h>
#include <vterm.h>

namespace pixva::test {

namespace {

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

std::string mouseReport(int column, int row, MouseButton button, bool pressed) {
    return "\x1b[<" + std::to_string(static_cast<int>(button)) + ";" + std::to_string(column) +
           ";" + std::to_string(row) + (pressed ? "M" : "m");
}

} // namespace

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
    const int swapped = ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
    return (index & 8) | swapped;
}

struct PtyCallbacks {
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<PtyTerminal*>(user);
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
        default:
            break;
        }
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<PtyTerminal*>(user)->bells_;
        return 1;
    }
    // Answers of the emulator to the program's queries go back into the terminal.
    static void output(const char* bytes, std::size_t length, void* user) {
        auto* self = static_cast<PtyTerminal*>(user);
        while (length > 0) {
            const ssize_t n = ::write(self->master_, bytes, length);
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
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, &PtyCallbacks::setTermProp, &PtyCallbacks::bell,
    nullptr, nullptr, nullptr,
};
} // namespace

std::string PtyTerminal::pixvaPath() {
    return std::string(PIXVA_BINARY_DIR) + "/pixva";
}

PtyTerminal::PtyTerminal(const std::string& program, std::vector<std::string> args,
                         const std::filesystem::path& workingDirectory, const Environment& extraEnv,
                         int columns, int rows)
    : columns_(columns), rows_(rows) {
    std::string path = program;
    if (path.find('/') == std::string::npos)
        path = std::string(PIXVA_BINARY_DIR) + "/" + program;

    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &PtyCallbacks::output, this);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);

    std::vector<std::string> argvStrings;
    argvStrings.push_back(path);
    for (auto& a : args)
        argvStrings.push_back(std::move(a));
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    const int pid = forkpty(&master_, nullptr, nullptr, &size);
    if (pid < 0)
        throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("COLUMNS");
        unsetenv("LINES");
        for (const auto& [name, value] : extraEnv)
            setenv(name.c_str(), value.c_str(), 1);
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    pid_ = pid;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (const char* slaveName = ptsname(master_))
        slave_ = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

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
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
    if (vterm_)
        vterm_free(vterm_);
}

void PtyTerminal::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                pump(std::chrono::milliseconds(5));
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtyTerminal::type(std::string_view text, bool enter) {
    send(text);
    if (enter)
        send("\r");
}

void PtyTerminal::press(int column, int row, MouseButton button) {
    send(mouseReport(column, row, button, true));
}

void PtyTerminal::release(int column, int row, MouseButton button) {
    send(mouseReport(column, row, button, false));
}

void PtyTerminal::click(int column, int row, MouseButton button) {
    press(column, row, button);
    waitForInputRead();
    // The program samples the buttons right after reading; give that pass its moment.
    pump(std::chrono::milliseconds(20));
    release(column, row, button);
}

bool PtyTerminal::waitForInputRead(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int unread = 0;
        if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &unread) != 0 || unread == 0)
            return true;
        if (Clock::now() >= deadline || !running())
            return false;
        pump(std::chrono::milliseconds(2));
    }
}

bool PtyTerminal::pump(std::chrono::milliseconds timeout) {
    bool any = false;
    int wait = static_cast<int>(timeout.count());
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
        output_.append(buffer.data(), static_cast<std::size_t>(n));
        vterm_input_write(vterm_, buffer.data(), static_cast<std::size_t>(n));
        any = true;
        wait = 0;
    }
    if (any)
        vterm_screen_flush_damage(screen_);
    return any;
}

bool PtyTerminal::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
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
        if (!running() && !pump())
            return done();
    }
}

bool PtyTerminal::waitForText(int row, std::string_view wanted, std::chrono::milliseconds timeout,
                              int column) {
    return waitFor(
        [&] {
            if (column > 0)
                return text(column, row, columns_ - column + 1).starts_with(wanted);
            return rowText(row).find(wanted) != std::string::npos;
        },
        timeout);
}

void PtyTerminal::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    waitFor([] { return true; }, timeout, quiet);
}

void PtyTerminal::reap(bool block) {
    if (pid_ <= 0 || exitStatus_ || signalled_)
        return;
    int status = 0;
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

bool PtyTerminal::running() {
    reap(false);
    return pid_ > 0 && !exitStatus_ && !signalled_;
}

std::optional<int> PtyTerminal::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running() && Clock::now() < deadline)
        pump(std::chrono::milliseconds(10));
    while (pump(std::chrono::milliseconds(20))) {
    }
    return exitStatus_;
}

std::string PtyTerminal::text(int column, int row, int length) const {
    std::string out;
    for (int c = column; c < column + length && c <= columns_; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell);
        if (cell.chars[0] == 0) {
            // The right half of a wide character holds nothing; an unwritten cell is a blank.
            if (cell.width == 0)
                continue;
            out.push_back(' ');
            continue;
        }
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k)
            appendUtf8(out, cell.chars[k]);
    }
    return out;
}

std::string PtyTerminal::rowText(int row) const {
    return text(1, row, columns_);
}

CellColours PtyTerminal::colours(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    auto convert = [&](VTermColor colour, bool foreground) {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
            return foreground ? 7 : 0;
        if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
            int index = colour.indexed.idx;
            if (foreground && cell.attrs.bold && index < 8)
                index += 8;
            return pcColourFromAnsiIndex(index);
        }
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        return pcColourFromRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
    };
    CellColours result{convert(cell.fg, true), convert(cell.bg, false)};
    if (cell.attrs.reverse)
        std::swap(result.foreground, result.background);
    return result;
}

bool PtyTerminal::spanHasColours(int column, int row, int length, CellColours expected) const {
    for (int c = column; c < column + length; ++c)
        if (colours(c, row) != expected)
            return false;
    return true;
}

bool PtyTerminal::showsWhite(int column, int row) const {
    const std::string cell = cellText(column, row);
    return (cell == " " && background(column, row) == 15) ||
           (cell == "\u2588" && foreground(column, row) == 15);
}

std::string PtyTerminal::dump() const {
    std::string out;
    for (int r = 1; r <= rows_; ++r) {
        out += rowText(r);
        out += '\n';
    }
    return out;
}

void PtyTerminal::resize(int columns, int rows) {
    pump(); // what was drawn for the old size lands there
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

std::pair<int, int> PtyTerminal::cursorPosition() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return {pos.col + 1, pos.row + 1};
}

} // namespace pixva::test
