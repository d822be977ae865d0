// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/image_viewer.hpp"

#include "platform/video/frame_image.hpp"

namespace pixva {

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
    if (framebuffer_.graphicsMode()) {
        presenter_.clearFrame();
        console_.enterGraphicsMode();
        framebuffer_.setMode(kModeText);
    }
    console_.setTextMode3();
    console_.setCursorShape(CursorShape::Hidden);
}

} // namespace pixva
