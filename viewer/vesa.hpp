// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thin layer over the VESA BIOS Extension: controller and mode queries, the mode switch,
// the window position and single pixels written through the 64 KB window of a 256-colour mode.

#include "platform/video/video_bios.hpp"

#include <array>
#include <cstdint>

namespace pixva {

/// The status byte of a VBE call: AH after the interrupt, 0 = success.
using VbeStatus = std::uint8_t;
inline constexpr VbeStatus kVbeOk = 0;
inline constexpr std::uint16_t kNoBank = 0xFFFF;

/// The three fields of a mode information block that the bank arithmetic needs.
struct VesaModeInfo {
    std::uint16_t winGranularity = 0; // KB, offset 4
    std::uint16_t winSize = 0;        // KB, offset 6
    std::uint16_t xResolution = 0;    // pixels and bytes a row, offset 18
};

class VesaAccess {
  public:
    explicit VesaAccess(VideoBios& bios) : bios_(bios) {}

    VbeStatus queryController();
    VbeStatus queryMode(std::uint16_t mode);
    /// Queries the mode first; a failed query, or a mode whose window size or granularity is 0,
    /// gives status 1 without a switch.
    VbeStatus setMode(std::uint16_t mode);
    VbeStatus setWindowPosition(std::uint8_t window, std::uint16_t position);
    /// The offset of `address` inside the window; moves the window when the bank changes.
    std::uint32_t selectBank(std::uint32_t address);
    void putPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour);

    VesaModeInfo modeInfo() const;
    std::uint16_t currentBank() const { return currentBank_; }

  private:
    VbeStatus call(std::span<std::uint8_t> buffer = {});

    VideoBios& bios_;
    Registers registers_{};
    std::array<std::uint8_t, kVbeBlockBytes> controllerBlock_{};
    std::array<std::uint8_t, kVbeBlockBytes> modeBlock_{};
    std::uint16_t currentBank_ = kNoBank;
};

} // namespace pixva
