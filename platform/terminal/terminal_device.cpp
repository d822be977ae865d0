// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_device.hpp"

#include "platform/pc_keys.hpp"
#include "platform/terminal/terminal_area.hpp"
#include "platform/write_all.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace pixva {

namespace {

using Clock = std::chrono::steady_clock;

// How long an ESC may wait for the rest of a sequence.
constexpr std::chrono::milliseconds kEscapeTimeout{50};

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

TerminalDevice::TerminalDevice(int inputFd, int outputFd, TerminalDescription terminal,
                               int resizeFd)
    : inputFd_(inputFd), outputFd_(outputFd), resizeFd_(resizeFd), encoder_(std::move(terminal)),
      decoder_(encoder_.terminal().utf8()), onHangup_([] { std::raise(SIGHUP); }),
      onQuit_([] { std::raise(SIGINT); }) {
    measure();
}

void TerminalDevice::send(std::string_view bytes) {
    // A failure means the terminal is gone; there is nothing left to show it on.
    (void)writeAll(outputFd_, bytes);
}

void TerminalDevice::measure() {
    const TerminalArea area = queryTerminalArea(outputFd_);
    columns_ = area.columns;
    rows_ = area.rows;
}

void TerminalDevice::present(const CellGrid& cells, int cursorColumn, int cursorRow,
                             CursorShape shape) {
    cells_ = cells;
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
    shape_ = shape;
    havePresented_ = true;
    if (suspended_)
        return;
    if (tooSmall()) {
        if (!noticeShown_) {
            const std::string text = notice_ ? notice_(columns_, rows_) : std::string{};
            send(encoder_.tooSmallNotice(text, columns_, rows_));
            noticeShown_ = true;
        }
        return;
    }
    noticeShown_ = false;
    encoder_.setTerminalSize(columns_, rows_);
    const std::string out = encoder_.update(cells, cursorColumn, cursorRow, shape);
    if (!out.empty())
        send(out);
}

void TerminalDevice::redraw() {
    if (havePresented_)
        present(cells_, cursorColumn_, cursorRow_, shape_);
}

void TerminalDevice::invalidate() {
    encoder_.invalidate();
    noticeShown_ = false;
    measure();
}

void TerminalDevice::takeResize() {
    char drain[64];
    while (::read(resizeFd_, drain, sizeof drain) > 0) {
    }
    // A terminal that changed size may have reflowed or cleared what it showed.
    invalidate();
    sizeChanged();
}

void TerminalDevice::sizeChanged() {
    if (suspended_) {
        if (onGraphicsResize_)
            onGraphicsResize_();
        return;
    }
    redraw();
}

void TerminalDevice::takeOverQuery(std::string_view typed, const ReplyReader& reader) {
    if (!reader.complete())
        lateReplies_ = reader;
    decoder_.feed(typed, heldBack_);
    if (decoder_.hasPending())
        pendingDeadline_ = Clock::now() + kEscapeTimeout;
}

void TerminalDevice::keepTopRowWhenShort(bool keep) {
    encoder_.setKeepTopRow(keep);
}

void TerminalDevice::suspendForGraphics() {
    suspended_ = true;
    send("\x1b[0m" + encoder_.terminal().hideCursor);
}

void TerminalDevice::resumeFromGraphics() {
    suspended_ = false;
    invalidate();
}

bool TerminalDevice::enableMouse(bool on) {
    if (!encoder_.terminal().mouse)
        return false;
    send(encoder_.mouseSequence(on));
    return on;
}

bool TerminalDevice::readInput(std::vector<InputEvent>& events) {
    char buffer[512];
    const ssize_t got = ::read(inputFd_, buffer, sizeof buffer);
    if (got > 0) {
        std::string_view input{buffer, static_cast<std::size_t>(got)};
        std::string typed;
        if (lateReplies_) {
            typed = lateReplies_->take(input) + lateReplies_->releaseUnfinished();
            input = typed;
            if (lateReplies_->complete())
                lateReplies_.reset();
        }
        decoder_.feed(input, events);
        return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    return false;
}

bool TerminalDevice::poll(int timeoutMs, std::deque<std::uint16_t>& keys, MouseState& mouse) {
    const bool forever = timeoutMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    std::vector<InputEvent> events;
    events.swap(heldBack_);
    // What a press held back is delivered at once, without waiting for the terminal.
    const bool held = !events.empty();
    while (!held) {
        const bool shown = !tooSmall();
        int wait = forever ? -1 : remainingMs(deadline);
        // The rest of a sequence may still be on its way, also when the caller does not wait.
        if (decoder_.hasPending())
            wait = remainingMs(pendingDeadline_);
        // Without a resize pipe the size is looked at now and then while the notice stands.
        if (resizeFd_ < 0 && !shown && (wait < 0 || wait > 250))
            wait = 250;
        pollfd fds[2] = {{inputFd_, POLLIN, 0}, {resizeFd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (fds[1].revents & POLLIN))
            takeResize();
        else if (resizeFd_ < 0 && ready <= 0)
            checkSize();
        // The caller may be waiting for the screen to be seen again.
        if (!tooSmall() != shown)
            break;
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const bool wasPending = decoder_.hasPending();
            if (!readInput(events)) {
                if (onHangup_)
                    onHangup_();
                break;
            }
            if (decoder_.hasPending() && !wasPending)
                pendingDeadline_ = Clock::now() + kEscapeTimeout;
        } else if (decoder_.hasPending() && remainingMs(pendingDeadline_) == 0) {
            decoder_.flush(events); // a lone ESC
        }
        if (decoder_.hasPending())
            continue;
        if (!events.empty())
            break;
        if (!forever && remainingMs(deadline) == 0)
            break;
    }
    if (tooSmall() && !suspended_) {
        // Nothing can be seen, so nothing typed now may act later: only the way out counts.
        for (const InputEvent& event : events) {
            const bool quit = event.kind == InputEvent::Kind::Key &&
                              (event.key == keys::AltX || event.key == keys::characterKey(0x03));
            if (quit && onQuit_)
                onQuit_();
        }
        return false;
    }
    bool released = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const InputEvent& event = events[i];
        if (event.kind == InputEvent::Kind::Key) {
            keys.push_back(event.key);
            continue;
        }
        const bool press = (event.mouse.buttons & ~mouse.buttons) != 0;
        // A press after a release in the same batch would look like the button held all along:
        // the press and what follows wait for the next poll.
        if (press && released) {
            heldBack_.assign(events.begin() + static_cast<std::ptrdiff_t>(i), events.end());
            break;
        }
        released = released || (mouse.buttons & ~event.mouse.buttons) != 0;
        mouse = event.mouse;
        const auto [column, row] = encoder_.screenCell(mouse.column, mouse.row);
        mouse.column = static_cast<std::uint16_t>(column);
        mouse.row = static_cast<std::uint16_t>(row);

        // A press ends the batch: a release read with it would undo it before the caller has
        // looked, so the rest waits for the next poll.
        if (press && i + 1 < events.size()) {
            heldBack_.assign(events.begin() + static_cast<std::ptrdiff_t>(i) + 1, events.end());
            break;
        }
    }
    return !events.empty();
}

void TerminalDevice::checkSize() {
    const int oldColumns = columns_;
    const int oldRows = rows_;
    measure();
    if (columns_ != oldColumns || rows_ != oldRows) {
        encoder_.invalidate();
        noticeShown_ = false;
        sizeChanged();
    }
}

} // namespace pixva
