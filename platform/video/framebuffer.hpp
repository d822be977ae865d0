// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The video device the image display draws into: text mode, VGA mode 13h and the VESA modes
// the card offers, one frame of 8-bit pixels written a row at a time, and a palette of 256
// colours of 6 bits each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pixva {

inline constexpr std::uint16_t kModeText = 0x03;
inline constexpr std::uint16_t kMode13h = 0x13;
inline constexpr std::uint16_t kVesa640x480 = 0x101;
inline constexpr std::uint16_t kVesa800x600 = 0x103;
inline constexpr std::uint16_t kVesa1024x768 = 0x105;
inline constexpr std::size_t kPaletteColours = 256;

/// What the card offers; PIXVA_VBE and PIXVA_VBE_MODES change it, tests too.
struct VideoConfig {
    bool vbePresent = true;
    std::vector<std::uint16_t> vesaModes{kVesa640x480, kVesa800x600, kVesa1024x768};

    bool supports(std::uint16_t mode) const;
};

/// Width and height of a mode; 0 x 0 for text mode and unknown numbers.
struct ModeSize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};
ModeSize modeSize(std::uint16_t mode);

class Framebuffer {
  public:
    using Palette = std::array<std::uint8_t, kPaletteColours * 3>;

    explicit Framebuffer(VideoConfig config = {});

    /// Whether a VESA BIOS answers; without one only text mode and mode 13h can be set.
    bool vesaPresent() const { return config_.vbePresent; }
    /// Text mode, mode 13h or a VESA mode the card offers: the frame is cleared to colour 0 and
    /// the power-on colours are loaded. False, with nothing changed, for any other mode.
    bool setMode(std::uint16_t mode);
    /// Palette entries from `first` on, red, green and blue from `table`, as far as both
    /// reach; only the low 6 bits of each value are kept, as the card's converters have.
    void loadPalette(std::size_t first, std::span<const std::uint8_t> table);
    /// Pixels of row `y` from column 0 on; what lies outside the frame is dropped.
    void putRow(std::size_t y, std::span<const std::uint8_t> pixels);

    std::uint16_t mode() const { return mode_; }
    bool graphicsMode() const { return size_.width != 0; }
    std::uint16_t width() const { return size_.width; }
    std::uint16_t height() const { return size_.height; }
    /// The frame of the current mode, width bytes a row, top row first; empty in text mode.
    std::span<const std::uint8_t> frame() const { return frame_; }
    /// Red, green, blue of each palette entry, 6 bits each.
    const Palette& palette() const { return palette_; }

  private:
    VideoConfig config_;
    std::vector<std::uint8_t> frame_;
    Palette palette_{};
    std::uint16_t mode_ = kModeText;
    ModeSize size_{};
};

} // namespace pixva
