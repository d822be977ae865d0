// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A VGA card with a VESA BIOS Extension, as interrupt 10h and the window at segment A000h show
// it: mode 13h, the VBE functions 4F00h, 4F01h, 4F02h and 4F05h over 1 MB of video memory, and
// 256 colour registers of 6 bits loaded by function 1012h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pixva {

/// One set of processor registers handed to interrupt 10h and read back after it.
struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t bp = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    std::uint16_t cflag = 0;
    std::uint16_t flags = 0;
    std::uint16_t es = 0;
    std::uint16_t cs = 0;
    std::uint16_t ss = 0;
    std::uint16_t ds = 0;

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
};

inline constexpr std::uint16_t kVideoSegment = 0xA000;
inline constexpr std::uint16_t kModeText = 0x03;
inline constexpr std::uint16_t kMode13h = 0x13;
inline constexpr std::uint16_t kVesa640x480 = 0x101;
inline constexpr std::uint16_t kVesa800x600 = 0x103;
inline constexpr std::uint16_t kVesa1024x768 = 0x105;
inline constexpr std::size_t kVideoMemoryBytes = 1024 * 1024;
inline constexpr std::size_t kWindowLimitBytes = 64 * 1024; // segment A000h to AFFFh
inline constexpr std::size_t kVbeBlockBytes = 256;
inline constexpr std::size_t kColourRegisters = 256;

/// What the card offers; tests make the VBE absent, drop modes or change the window layout.
struct VideoConfig {
    bool vbePresent = true;
    std::vector<std::uint16_t> vesaModes{kVesa640x480, kVesa800x600, kVesa1024x768};
    std::uint16_t winGranularityKb = 64;
    std::uint16_t winSizeKb = 64;

    bool supports(std::uint16_t mode) const;
};

class VideoBios {
  public:
    explicit VideoBios(VideoConfig config = {});

    /// Interrupt 10h. `farBuffer` is the memory that ES:DI (4F00h, 4F01h) or ES:DX (1012h)
    /// points to; DI and DX count from its start. A call that would reach past it reads or
    /// writes only what lies inside.
    void int10(Registers& registers, std::span<std::uint8_t> farBuffer = {});

    /// The 64 KB at A000h: video memory from the current window position on (mode 13h: the
    /// frame itself).
    std::span<std::uint8_t> window();
    /// The frame of the current mode, XResolution bytes a row; empty in text mode.
    std::span<const std::uint8_t> frame() const;
    /// 256 colour registers, red, green, blue, 6 bits each.
    const std::array<std::uint8_t, kColourRegisters * 3>& palette() const { return palette_; }

    std::uint16_t mode() const { return mode_; }
    bool graphicsMode() const { return width_ != 0; }
    std::uint16_t width() const { return width_; }
    std::uint16_t height() const { return height_; }
    /// The window position last set, in granularity units.
    std::uint16_t windowPosition() const { return windowPosition_; }
    /// How many times function 4F05h moved the window since construction.
    std::size_t windowMoves() const { return windowMoves_; }

  private:
    void setLegacyMode(Registers& registers);
    void loadColourRegisters(Registers& registers, std::span<const std::uint8_t> table);
    void vbe(Registers& registers, std::span<std::uint8_t> farBuffer);
    void controllerInfo(Registers& registers, std::span<std::uint8_t> out) const;
    void modeInfo(Registers& registers, std::span<std::uint8_t> out) const;
    void setVesaMode(Registers& registers);
    void windowControl(Registers& registers);
    void switchTo(std::uint16_t mode, std::uint16_t width, std::uint16_t height, bool clear);
    std::size_t windowBase() const;

    VideoConfig config_;
    std::vector<std::uint8_t> memory_;
    std::array<std::uint8_t, kColourRegisters * 3> palette_{};
    std::uint16_t mode_ = kModeText;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    std::uint16_t windowPosition_ = 0;
    std::size_t windowMoves_ = 0;
};

/// Width and height of a mode of this card; 0 x 0 for text mode and unknown numbers.
struct ModeSize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};
ModeSize modeSize(std::uint16_t mode);

} // namespace pixva
