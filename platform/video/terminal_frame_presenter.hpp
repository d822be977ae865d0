// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shows frames on a terminal: straight to a file descriptor, or through the program's terminal
// device, which stops drawing the text screen while the picture is up, has it drawn again at
// the new size when the window changes, and redraws every cell once it is gone.

#include "platform/terminal/multiplexer.hpp"
#include "platform/terminal/terminal_area.hpp"
#include "platform/terminal/terminal_graphics.hpp"
#include "platform/video/frame_presenter.hpp"
#include "platform/write_all.hpp" // frames rendered without a presenter go out with writeAll

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pixva {

class TerminalDevice;
struct TerminalDescription;

class TerminalFramePresenter final : public FramePresenter {
  public:
    TerminalFramePresenter(int fd, TerminalGraphics graphics, const SixelLimits& sixel = {},
                           GraphicsPassthrough passthrough = {});
    TerminalFramePresenter(TerminalDevice& device, TerminalGraphics graphics,
                           const SixelLimits& sixel = {}, GraphicsPassthrough passthrough = {});
    /// The presenter for the session's device, with the graphics, sixel limits and multiplexer
    /// passage its description found.
    static TerminalFramePresenter forTerminal(TerminalDevice& device,
                                              const TerminalDescription& terminal);
    ~TerminalFramePresenter() override;
    TerminalFramePresenter(const TerminalFramePresenter&) = delete;
    TerminalFramePresenter& operator=(const TerminalFramePresenter&) = delete;

    void showFrame(const FrameImage& frame) override;
    /// Kitty gets each frame once under an image id of its own and then only places it; past
    /// tmux, and for every other kind of graphics, the frame is drawn as showFrame does.
    void showAnimationFrame(std::size_t index, const FrameImage& frame) override;
    void clearFrame() override;

  private:
    void send(const std::string& bytes);
    void draw();
    /// Places frame_ as kitty keeps it, sending it first when the terminal lacks it; also after a
    /// resize, which needs every frame sent again.
    void placeKittyFrame();

    int fd_;
    TerminalDevice* device_ = nullptr;
    TerminalGraphics graphics_;
    SixelLimits sixel_;
    GraphicsPassthrough passthrough_;
    bool shown_ = false;
    FrameImage frame_; // what is shown, for a redraw after a resize
    // An animation on kitty: frame_'s index, which frames the terminal holds, which is placed,
    // and the area the held frames were scaled to.
    std::size_t kittyFrame_ = 0;
    std::vector<bool> kittyHolds_;
    std::optional<std::size_t> kittyPlaced_;
    TerminalArea kittyArea_;
};

} // namespace pixva
