// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/svga_viewer.hpp"

#include "platform/video/frame_image.hpp"
#include "resource/resource_store.hpp"

namespace pixva {

SvgaViewer::SvgaViewer(VideoBios& bios, TextConsole& console, FramePresenter& presenter)
    : bios_(bios), console_(console), presenter_(presenter), drawer_(bios) {}

bool SvgaViewer::showImage(ResourceStore& store, const std::string& fileName,
                           std::uint32_t offset) {
    if (offset == 0) {
        store.feedback().failureBeep(); // an empty row
        return true;
    }
    const bool drawn = drawer_.drawImage(store, fileName, offset);
    if (drawn) {
        console_.enterGraphicsMode();
        presenter_.showFrame(captureFrame(bios_));
        console_.waitKeyOrClick();
    }
    returnToTextMode();
    return drawn;
}

void SvgaViewer::returnToTextMode() {
    if (bios_.graphicsMode()) {
        presenter_.clearFrame();
        console_.enterGraphicsMode();
        registers_.ax = kModeText; // AH = 00h, AL = 03h
        bios_.int10(registers_);
    }
    console_.setTextMode3();
    console_.setCursorShape(CursorShape::Hidden);
}

} // namespace pixva
