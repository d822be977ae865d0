// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a finished frame becomes visible: the terminal, or a test double.

#include "platform/video/frame_image.hpp"

#include <cstddef>

namespace pixva {

class FramePresenter {
  public:
    virtual ~FramePresenter() = default;
    /// Replaces whatever the display shows with the frame.
    virtual void showFrame(const FrameImage& frame) = 0;
    /// Shows frame `index` of an animation, the same index for the same frame until clearFrame
    /// ends the animation: a display that keeps pictures sends each frame only once.
    virtual void showAnimationFrame(std::size_t index, const FrameImage& frame) {
        (void)index;
        showFrame(frame);
    }
    /// Removes the frame; the display is blank until the text screen is drawn again.
    virtual void clearFrame() = 0;
};

} // namespace pixva
