// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/svga_viewer.hpp"

#include "platform/video/frame_image.hpp"
#include "resource/resource_store.hpp"

namespace pixva {

// Shows one image, given by file name and offset, until a key or click. showImage draws through
// the drawer, presents a captured copy of the framebuffer only on success, and restores text mode
// after either outcome.
SvgaViewer::SvgaViewer(Framebuffer& framebuffer, TextConsole& console, FramePresenter& presenter)
    : framebuffer_(framebuffer), console_(console), presenter_(presenter), drawer_(framebuffer) {}

bool SvgaViewer::showImage(ResourceStore& store, const std::string& fileName,
                           std::uint32_t offset) {
    // An empty row beeps and counts as handled, so false is left to mean a failed drawing; the
    // screen is not touched.
    if (offset == 0) {
        store.feedback().failureBeep(); // an empty row
        return true;
    }
    const bool drawn = drawer_.drawImage(store, fileName, offset);
    if (drawn) {
        console_.enterGraphicsMode();
        presenter_.showFrame(captureFrame(framebuffer_));
        console_.waitKeyOrClick();
    }
    returnToTextMode();
    return drawn;
}

void SvgaViewer::returnToTextMode() {
    if (framebuffer_.graphicsMode()) {
        presenter_.clearFrame();
        console_.enterGraphicsMode();
        framebuffer_.setMode(kModeText);
    }
    console_.setTextMode3();
    console_.setCursorShape(CursorShape::Hidden);
}

} // namespace pixva
