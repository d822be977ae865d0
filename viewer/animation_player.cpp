// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/animation_player.hpp"

#include "platform/video/frame_image.hpp"
#include "viewer/image_viewer.hpp"

#include <algorithm>
#include <vector>

namespace pixva {

AnimationPlayer::AnimationPlayer(Framebuffer& framebuffer, TextConsole& console,
                                 FramePresenter& presenter, MonotonicClock& clock)
    : framebuffer_(framebuffer), console_(console), presenter_(presenter), clock_(clock),
      drawer_(framebuffer) {}

PlayReport AnimationPlayer::playAnimation(const Archive& archive, std::span<const std::size_t> rows,
                                          int framesPerSecond) {
    if (rows.empty())
        return {ShowResult::EmptyRow, 0};
    std::vector<FrameImage> frames;
    frames.reserve(rows.size());
    for (const std::size_t row : rows) {
        if (row >= archive.rows.size() || archive.rows[row].offset == 0) {
            returnToTextMode();
            return {ShowResult::EmptyRow, row};
        }
        const ShowResult drawn = drawer_.drawImage(archive, archive.rows[row]);
        if (drawn != ShowResult::Shown) {
            returnToTextMode();
            return {drawn, row};
        }
        frames.push_back(captureFrame(framebuffer_));
    }

    const std::uint64_t period =
        1000 / static_cast<std::uint64_t>(std::clamp(framesPerSecond, 1, kMaxFramesPerSecond));
    const std::uint32_t pressesBefore = console_.pressCount();
    console_.enterGraphicsMode();
    std::uint64_t due = clock_.milliseconds();
    for (std::size_t shown = 0;; shown = (shown + 1) % frames.size()) {
        presenter_.showAnimationFrame(shown, frames[shown]);
        // A frame that took longer than its turn moves the beat; frames are never skipped.
        due = std::max(due + period, clock_.milliseconds());
        if (inputBefore(due, pressesBefore))
            break;
    }
    returnToTextMode();
    return {ShowResult::Shown, 0};
}

bool AnimationPlayer::inputBefore(std::uint64_t due, std::uint32_t pressesBefore) {
    for (;;) {
        if (console_.keyAvailable()) {
            (void)console_.readKey();
            return true;
        }
        (void)console_.mouse();
        if (console_.pressCount() != pressesBefore) {
            (void)console_.takeMouseButtons();
            return true;
        }
        const std::uint64_t now = clock_.milliseconds();
        if (now >= due)
            return false;
        console_.waitForInput(static_cast<int>(due - now));
    }
}

void AnimationPlayer::returnToTextMode() {
    pixva::returnToTextMode(framebuffer_, console_, presenter_);
}

} // namespace pixva
