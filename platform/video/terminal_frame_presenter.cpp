// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/terminal_frame_presenter.hpp"

#include "platform/terminal/terminal_description.hpp"

#include "platform/terminal/terminal_device.hpp"
#include "platform/video/frame_renderer.hpp"
#include "platform/video/kitty_frames.hpp"

namespace pixva {

// Keeps one picture on a terminal, either through a bare file descriptor or through a device whose
// text screen has to pause meanwhile. The first frame shown suspends the device and installs a
// resize handler, and clearFrame undoes both. The picture is kept in frame_, so that a resize can
// redraw it without the caller. Ordinary frames are rendered whole by draw, while kitty animations
// go through placeKittyFrame, which tracks what the terminal already holds and sends only what is
// missing.
TerminalFramePresenter::TerminalFramePresenter(int fd, TerminalGraphics graphics,
                                               const SixelLimits& sixel,
                                               GraphicsPassthrough passthrough)
    : fd_(fd), graphics_(graphics), sixel_(sixel), passthrough_(passthrough) {}

TerminalFramePresenter::TerminalFramePresenter(TerminalDevice& device, TerminalGraphics graphics,
                                               const SixelLimits& sixel,
                                               GraphicsPassthrough passthrough)
    : fd_(device.outputFd()), device_(&device), graphics_(graphics), sixel_(sixel),
      passthrough_(passthrough) {}

// Copying is deleted, yet returning by value works because the returned temporary is constructed
// directly in the caller's object. The resize handlers capture this, so the address must not
// change afterwards.
TerminalFramePresenter TerminalFramePresenter::forTerminal(TerminalDevice& device,
                                                           const TerminalDescription& terminal) {
    return TerminalFramePresenter(device, terminal.graphics, sixelLimits(terminal),
                                  terminal.graphicsPassthrough());
}

TerminalFramePresenter::~TerminalFramePresenter() {
    // The installed handler points at this object, so it must not outlive it.
    if (device_ && shown_)
        device_->setGraphicsResizeHandler({});
}

void TerminalFramePresenter::showFrame(const FrameImage& frame) {
    if (device_ && !shown_) {
        device_->suspendForGraphics();
        device_->setGraphicsResizeHandler([this] { draw(); });
    }
    shown_ = true;
    // Stored before drawing, since draw and the resize handler read frame_ and not the argument.
    frame_ = frame;
    draw();
}

void TerminalFramePresenter::showAnimationFrame(std::size_t index, const FrameImage& frame) {
    // Past tmux each frame is a picture of its own: kitty holds one image there at a time.
    if (graphics_ != TerminalGraphics::Kitty || passthrough_.tmux)
        return showFrame(frame);
    if (device_ && !shown_) {
        device_->suspendForGraphics();
        device_->setGraphicsResizeHandler([this] { placeKittyFrame(); });
    }
    shown_ = true;
    // An index must stand for the same picture throughout an animation: once the terminal holds
    // it, the pixels passed in again are not sent.
    kittyFrame_ = index;
    frame_ = frame;
    placeKittyFrame();
}

namespace {

/// Kitty's image ids start at 1.
std::uint32_t kittyImageId(std::size_t index) {
    return static_cast<std::uint32_t>(index + 1);
}

// Pixel sizes count too, as a new font size can change them while columns and rows stay equal.
bool sameArea(const TerminalArea& a, const TerminalArea& b) {
    return a.columns == b.columns && a.rows == b.rows && a.widthPixels == b.widthPixels &&
           a.heightPixels == b.heightPixels;
}

} // namespace

// Showing frames 0, 1, 0 sends and places image 1, then sends and places image 2 and takes 1 down,
// then only places 1 again and takes 2 down.
void TerminalFramePresenter::placeKittyFrame() {
    const std::size_t index = kittyFrame_;
    const TerminalArea area = queryTerminalArea(fd_);
    std::string out;
    if (kittyHolds_.empty() || !sameArea(area, kittyArea_)) {
        // Frames scaled for another window are of no use: all go, the screen turns black.
        out += renderFrame(FrameImage{}, graphics_, area);
        kittyHolds_.clear();
        kittyPlaced_.reset();
        kittyArea_ = area;
    }
    // Frames may arrive out of order; skipped indexes are marked as not held.
    if (index >= kittyHolds_.size())
        kittyHolds_.resize(index + 1, false);
    if (!kittyHolds_[index]) {
        out += kittyTransmitFrame(frame_, area, kittyImageId(index));
        kittyHolds_[index] = true;
    }
    // The new frame goes up before the old one comes down, so that nothing flickers between.
    out += kittyPlaceFrame(frame_, area, kittyImageId(index));
    // Placing the same index again, as after a repeated frame, must not remove the placement just
    // made.
    if (kittyPlaced_ && *kittyPlaced_ != index)
        out += kittyRemovePlacements(kittyImageId(*kittyPlaced_));
    kittyPlaced_ = index;
    send(out);
}

void TerminalFramePresenter::draw() {
    // Asked each time: the window may have been resized since the last picture.
    send(renderFrame(frame_, graphics_, queryTerminalArea(fd_), sixel_, passthrough_));
}

void TerminalFramePresenter::clearFrame() {
    send(clearFrameSequence(graphics_, passthrough_));
    if (device_ && shown_) {
        // The handler goes first, so that a resize cannot draw the picture over the resumed text
        // screen.
        device_->setGraphicsResizeHandler({});
        device_->resumeFromGraphics();
    }
    shown_ = false;
    frame_ = FrameImage{};
    // With nothing marked as held, the next animation starts by clearing the screen and sending
    // its frames anew.
    kittyHolds_.clear();
    kittyPlaced_.reset();
}

void TerminalFramePresenter::send(const std::string& bytes) {
    (void)writeAll(fd_, bytes);
}

} // namespace pixva
