// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shows frames on a terminal: straight to a file descriptor, or through the program's terminal
// device, which stops drawing the text screen while the picture is up, has it drawn again at
// the new size when the window changes, and redraws every cell once it is gone.

#include "platform/terminal/multiplexer.hpp"
#include "platform/terminal/terminal_graphics.hpp"
#include "platform/video/frame_presenter.hpp"
#include "platform/write_all.hpp" // frames rendered without a presenter go out with writeAll

#include <string>

namespace pixva {

class TerminalDevice;

class TerminalFramePresenter final : public FramePresenter {
  public:
    TerminalFramePresenter(int fd, TerminalGraphics graphics, GraphicsPassthrough passthrough = {});
    TerminalFramePresenter(TerminalDevice& device, TerminalGraphics graphics,
                           GraphicsPassthrough passthrough = {});
    ~TerminalFramePresenter() override;
    TerminalFramePresenter(const TerminalFramePresenter&) = delete;
    TerminalFramePresenter& operator=(const TerminalFramePresenter&) = delete;

    void showFrame(const FrameImage& frame) override;
    void clearFrame() override;

  private:
    void send(const std::string& bytes);
    void draw();

    int fd_;
    TerminalDevice* device_ = nullptr;
    TerminalGraphics graphics_;
    GraphicsPassthrough passthrough_;
    bool shown_ = false;
    FrameImage frame_; // what is shown, for a redraw after a resize
};

} // namespace pixva
