// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shows one image of a resource full-screen until a key is pressed, then gives the screen back
// to the text console.

#include "platform/text_console.hpp"
#include "platform/video/frame_presenter.hpp"
#include "platform/video/framebuffer.hpp"
#include "viewer/image_display.hpp"
#include "viewer/image_drawer.hpp"

namespace pixva {

/// Takes the frame off the display and returns to text mode 3 with a hidden cursor.
void returnToTextMode(Framebuffer& framebuffer, TextConsole& console, FramePresenter& presenter);

class ImageViewer final : public ImageDisplay {
  public:
    ImageViewer(Framebuffer& framebuffer, TextConsole& console, FramePresenter& presenter);

    /// Offset 0 gives EmptyRow and shows nothing. Otherwise draws the image, shows the frame,
    /// waits for one key and returns to text mode 3 with a hidden cursor; after the return to
    /// text mode, why not when the image could not be drawn.
    ShowResult showImage(const Archive& archive, const NameRow& row) override;

    ImageDrawer& drawer() { return drawer_; }

  private:
    void returnToTextMode();

    Framebuffer& framebuffer_;
    TextConsole& console_;
    FramePresenter& presenter_;
    ImageDrawer drawer_;
};

} // namespace pixva
