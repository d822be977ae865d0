// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console device on a real terminal: the screen through a ScreenEncoder, the keyboard and
// the mouse through a KeyDecoder.
//
// A picture may take over the terminal: suspendForGraphics() hands it over (the caller writes to
// outputFd()), resumeFromGraphics() takes it back, and the next present draws every cell.

#include "platform/terminal/key_decoder.hpp"
#include "platform/terminal/screen_encoder.hpp"
#include "platform/terminal/terminal_query.hpp"
#include "platform/text_console.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pixva {

class TerminalDevice final : public ConsoleDevice {
  public:
    /// `resizeFd`: readable when the terminal's size changed (the SIGWINCH pipe), or -1.
    TerminalDevice(int inputFd, int outputFd, TerminalDescription terminal, int resizeFd = -1);

    void present(const CellGrid& cells, int cursorColumn, int cursorRow,
                 CursorShape shape) override;
    void invalidate() override;
    bool poll(int timeoutMs, std::deque<std::uint16_t>& keys, MouseState& mouse) override;
    bool enableMouse(bool on) override;
    void keepTopRowWhenShort(bool keep) override;

    /// Bytes straight to the terminal (start and restore sequences, the bell).
    void send(std::string_view bytes);
    int outputFd() const { return outputFd_; }
    /// The terminal's size in cells as last measured is too small for the screen.
    bool tooSmall() const { return columns_ < kScreenColumns || rows_ < kMinimumTerminalRows; }
    bool showsScreen() const override { return !tooSmall(); }

    /// The text (CP437) shown while the terminal is too small, for its size in cells.
    void setTooSmallNotice(std::function<std::string(int columns, int rows)> notice) {
        notice_ = std::move(notice);
    }
    /// Called for Alt+X or Ctrl+C while the terminal is too small, when the program cannot be
    /// used and every other key is dropped. The default raises SIGINT.
    void setQuitHandler(std::function<void()> handler) { onQuit_ = std::move(handler); }

    /// Stops drawing: the terminal is the picture's until resumeFromGraphics.
    void suspendForGraphics();
    void resumeFromGraphics();
    /// Called when the size changes while a picture has the terminal, to draw it again.
    void setGraphicsResizeHandler(std::function<void()> handler) {
        onGraphicsResize_ = std::move(handler);
    }

    /// What the user typed while the terminal was asked, and the reader that keeps taking its
    /// late answers out of the input.
    void takeOverQuery(std::string_view typed, const ReplyReader& reader);

    /// Called when the terminal's input has ended (hung up). The default raises SIGHUP.
    void setHangupHandler(std::function<void()> handler) { onHangup_ = std::move(handler); }

    const ScreenEncoder& encoder() const { return encoder_; }

  private:
    void measure();
    void redraw();
    void takeResize();
    void checkSize();
    void sizeChanged();
    /// Reads what is waiting; false when the input has ended.
    bool readInput(std::vector<InputEvent>& events);

    int inputFd_;
    int outputFd_;
    int resizeFd_;
    ScreenEncoder encoder_;
    KeyDecoder decoder_;
    int columns_ = kScreenColumns;
    int rows_ = kScreenRows;
    bool noticeShown_ = false;
    bool suspended_ = false;
    std::chrono::steady_clock::time_point pendingDeadline_{};
    bool havePresented_ = false;
    CellGrid cells_{};
    int cursorColumn_ = 1;
    int cursorRow_ = 1;
    CursorShape shape_ = CursorShape::Hidden;
    std::function<void()> onHangup_;
    std::function<void()> onQuit_;
    std::function<std::string(int, int)> notice_;
    std::function<void()> onGraphicsResize_;
    std::optional<ReplyReader> lateReplies_;
    /// Decoded input after a mouse press, for the next poll.
    std::vector<InputEvent> heldBack_;
};

} // namespace pixva
