// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playing an animation group full-screen: its images one after the other, looping, scaled as
// Enter shows one, until a key is pressed.

#include "platform/text_console.hpp"
#include "platform/timer.hpp"
#include "platform/video/frame_presenter.hpp"
#include "platform/video/framebuffer.hpp"
#include "viewer/image_display.hpp"
#include "viewer/image_drawer.hpp"

#include <cstddef>
#include <span>

namespace pixva {

inline constexpr int kDefaultFramesPerSecond = 8;
inline constexpr int kMaxFramesPerSecond = 60;
/// Bytes of drawn frames a play keeps; frames past it are drawn again at their turn, so that a
/// group of thousands of large images cannot take all memory.
inline constexpr std::size_t kKeptFrameBytes = std::size_t{64} << 20;

/// How a play ended: Shown after the key, or why the frame of `row` could not be drawn; nothing
/// was played then, unless the resource changed while a frame not kept was drawn again.
struct PlayReport {
    ShowResult result = ShowResult::Shown;
    std::size_t row = 0;
};

class AnimationDisplay {
  public:
    virtual ~AnimationDisplay() = default;
    /// Plays the images of `rows` (directory rows, in frame order) at `framesPerSecond` (1 to
    /// kMaxFramesPerSecond) until a key or a click.
    virtual PlayReport playAnimation(const Archive& archive, std::span<const std::size_t> rows,
                                     int framesPerSecond) = 0;
};

class AnimationPlayer final : public AnimationDisplay {
  public:
    AnimationPlayer(Framebuffer& framebuffer, TextConsole& console, FramePresenter& presenter,
                    MonotonicClock& clock, std::size_t keptFrameBytes = kKeptFrameBytes);

    /// Draws every frame first, so that a damaged one stops the play before it starts; then
    /// shows them in turn, each while the keys are polled until the next is due, and returns
    /// to text mode 3 with a hidden cursor. The key that ends the play is taken.
    PlayReport playAnimation(const Archive& archive, std::span<const std::size_t> rows,
                             int framesPerSecond) override;

  private:
    /// Waits for input until `due`; true when a key or a press came, which is taken as Enter's
    /// picture takes it.
    bool inputBefore(std::uint64_t due);
    void returnToTextMode();

    Framebuffer& framebuffer_;
    TextConsole& console_;
    FramePresenter& presenter_;
    MonotonicClock& clock_;
    std::size_t keptFrameBytes_;
    ImageDrawer drawer_;
};

} // namespace pixva
