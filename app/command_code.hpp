// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keyboard codes that raise the commands of the main loop.

#include "ui/menu_table.hpp" // CommandCode

#include <cstdint>

namespace pixva {

/// Key codes as the PC keyboard service delivers them: scan code high, character low.
namespace keys {
inline constexpr std::uint16_t F1 = 0x3B00;
inline constexpr std::uint16_t F2 = 0x3C00;
inline constexpr std::uint16_t F3 = 0x3D00;
inline constexpr std::uint16_t F4 = 0x3E00;
inline constexpr std::uint16_t F5 = 0x3F00;
inline constexpr std::uint16_t F6 = 0x4000;
inline constexpr std::uint16_t F7 = 0x4100;
inline constexpr std::uint16_t F8 = 0x4200;
inline constexpr std::uint16_t Enter = 0x1C0D;
inline constexpr std::uint16_t PageUp = 0x4900;
inline constexpr std::uint16_t PageDown = 0x5100;
inline constexpr std::uint16_t Home = 0x4700;
inline constexpr std::uint16_t End = 0x4F00;
inline constexpr std::uint16_t Up = 0x4800;
inline constexpr std::uint16_t Down = 0x5000;
inline constexpr std::uint16_t Space = 0x3920;
inline constexpr std::uint16_t AltX = 0x2D00;
} // namespace keys

} // namespace pixva
