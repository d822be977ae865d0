// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command numbers of the main loop and the dispatcher, and the keyboard codes that raise them.

#include <cstdint>

namespace pixva {

enum CommandCode : std::uint16_t {
    CmdNone = 0,
    CmdHelp = 1,
    CmdNew = 2,
    CmdLoad = 3,
    CmdSearch = 4,
    CmdPalette = 5,
    CmdPrint = 6,
    CmdExport = 7,
    CmdHeader = 8,
    CmdShow = 9,
    CmdHiRes = 10,
    CmdLog = 11,
    CmdSort = 12,
    CmdMark = 13,
    CmdPageUp = 20,
    CmdPageDown = 21,
    CmdFirstPage = 22,
    CmdLastPage = 23,
    CmdFocusUp = 24,
    CmdFocusDown = 25,
    CmdShowRow = 26,
};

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
