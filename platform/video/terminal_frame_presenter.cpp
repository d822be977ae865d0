// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/terminal_frame_presenter.hpp"

#include "platform/terminal/terminal_device.hpp"
#include "platform/video/frame_renderer.hpp"

namespace pixva {

TerminalFramePresenter::TerminalFramePresenter(int fd, TerminalGraphics graphics,
                                               GraphicsPassthrough passthrough)
    : fd_(fd), graphics_(graphics), passthrough_(passthrough) {}

TerminalFramePresenter::TerminalFramePresenter(TerminalDevice& device, TerminalGraphics graphics,
                                               GraphicsPassthrough passthrough)
    : fd_(device.outputFd()), device_(&device), graphics_(graphics), passthrough_(passthrough) {}

TerminalFramePresenter::~TerminalFramePresenter() {
    if (device_ && shown_)
        device_->setGraphicsResizeHandler({});
}

void TerminalFramePresenter::showFrame(const FrameImage& frame) {
    if (device_ && !shown_) {
        device_->suspendForGraphics();
        device_->setGraphicsResizeHandler([this] { draw(); });
    }
    shown_ = true;
    frame_ = frame;
    draw();
}

void TerminalFramePresenter::draw() {
    // Asked each time: the window may have been resized since the last picture.
    send(renderFrame(frame_, graphics_, queryTerminalArea(fd_), passthrough_));
}

void TerminalFramePresenter::clearFrame() {
    send(clearFrameSequence(graphics_));
    if (device_ && shown_) {
        device_->setGraphicsResizeHandler({});
        device_->resumeFromGraphics();
    }
    shown_ = false;
    frame_ = FrameImage{};
}

void TerminalFramePresenter::send(const std::string& bytes) {
    (void)writeAll(fd_, bytes);
}

} // namespace pixva
