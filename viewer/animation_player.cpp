// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/animation_player.hpp"

#include "platform/video/frame_image.hpp"
#include "viewer/image_viewer.hpp"

#include <algorithm>
#include <vector>

namespace pixva {

// Plays a list of images as an endless loop. playAnimation first draws every row into the
// framebuffer and keeps copies up to a byte limit, so that a bad row ends the call before a frame
// is shown. It then presents the frames at a steady beat, redrawing those not kept, while
// inputBefore waits out each turn. Past the check for an empty list, every exit goes through
// returnToTextMode, because drawing may have switched the framebuffer's mode.
AnimationPlayer::AnimationPlayer(Framebuffer& framebuffer, TextConsole& console,
                                 FramePresenter& presenter, MonotonicClock& clock,
                                 std::size_t keptFrameBytes)
    : framebuffer_(framebuffer), console_(console), presenter_(presenter), clock_(clock),
      keptFrameBytes_(keptFrameBytes), drawer_(framebuffer) {}

PlayReport AnimationPlayer::playAnimation(const Archive& archive, std::span<const std::size_t> rows,
                                          int framesPerSecond) {
    if (rows.empty())
        return {ShowResult::EmptyRow, 0};
    std::vector<FrameImage> frames; // empty where a frame is drawn again at its turn
    frames.reserve(rows.size());
    std::size_t kept = 0;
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
        FrameImage frame = captureFrame(framebuffer_);
        // A frame past the limit becomes an empty one that adds nothing to the sum, so a later,
        // smaller frame can still be kept: at 63 of 64 MiB a 2 MiB frame is dropped, a 1 MiB one
        // stays.
        if (kept + frame.rgb.size() > keptFrameBytes_)
            frame = FrameImage{};
        kept += frame.rgb.size();
        frames.push_back(std::move(frame));
    }

    // The clamp rules out a division by zero; in whole milliseconds 8 frames a second give 125 and
    // 60 give 16.
    const std::uint64_t period =
        1000 / static_cast<std::uint64_t>(std::clamp(framesPerSecond, 1, kMaxFramesPerSecond));
    console_.enterGraphicsMode();
    std::uint64_t due = clock_.milliseconds();
    PlayReport report{ShowResult::Shown, 0};
    for (std::size_t shown = 0;; shown = (shown + 1) % frames.size()) {
        if (frames[shown].empty()) {
            const ShowResult drawn = drawer_.drawImage(archive, archive.rows[rows[shown]]);
            if (drawn != ShowResult::Shown) {
                report = {drawn, rows[shown]};
                break;
            }
            presenter_.showAnimationFrame(shown, captureFrame(framebuffer_));
        } else {
            presenter_.showAnimationFrame(shown, frames[shown]);
        }
        // A frame that took longer than its turn moves the beat; frames are never skipped.
        due = std::max(due + period, clock_.milliseconds());
        // With a period of 125, a frame that follows a due time of 1000 but is ready only at 1300
        // moves due to 1300, not 1125.
        if (inputBefore(due))
            break;
    }
    returnToTextMode();
    return report;
}

bool AnimationPlayer::inputBefore(std::uint64_t due) {
    // Input is looked at after every frame, also one late for its turn.
    for (;;) {
        const std::uint64_t now = clock_.milliseconds();
        // The comparison keeps the unsigned subtraction from wrapping; a wait of 0 still polls the
        // input once.
        const int wait = now >= due ? 0 : static_cast<int>(due - now);
        if (console_.waitKeyOrClick(wait))
            return true;
        // Earlier than due: input that was no key nor press, such as the mouse moving.
        if (wait == 0 || clock_.milliseconds() >= due)
            return false;
    }
}

void AnimationPlayer::returnToTextMode() {
    pixva::returnToTextMode(framebuffer_, console_, presenter_);
}

} // namespace pixva
