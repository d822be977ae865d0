// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/image_viewer.hpp"

#include "platform/video/frame_image.hpp"

namespace pixva {

// Shows a single image until a key or click. showImage has the drawer fill the framebuffer,
// presents a captured copy and waits, then restores text mode whether or not the drawing
// succeeded. The free returnToTextMode holds the shared way back, which AnimationPlayer uses too.
ImageViewer::ImageViewer(Framebuffer& framebuffer, TextConsole& console, FramePresenter& presenter)
    : framebuffer_(framebuffer), console_(console), presenter_(presenter), drawer_(framebuffer) {}

ShowResult ImageViewer::showImage(const Archive& archive, const NameRow& row) {
    if (row.offset == 0)
        return ShowResult::EmptyRow;
    const ShowResult drawn = drawer_.drawImage(archive, row);
    if (drawn == ShowResult::Shown) {
        console_.enterGraphicsMode();
        presenter_.showFrame(captureFrame(framebuffer_));
        console_.waitKeyOrClick();
    }
    returnToTextMode();
    return drawn;
}

void ImageViewer::returnToTextMode() {
    pixva::returnToTextMode(framebuffer_, console_, presenter_);
}

void returnToTextMode(Framebuffer& framebuffer, TextConsole& console, FramePresenter& presenter) {
    // The framebuffer can be in a graphics mode with nothing presented yet, as when a later row of
    // an animation fails to draw.
    if (framebuffer.graphicsMode()) {
        presenter.clearFrame();
        console.enterGraphicsMode();
        framebuffer.setMode(kModeText);
    }
    console.setTextMode3();
    console.setCursorShape(CursorShape::Hidden);
}

} // namespace pixva
