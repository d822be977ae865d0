// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key codes as the PC keyboard service delivers them: scan code high, character low. Every
// layer names keys through this header, so each code is written once.

#include <array>
#include <cstddef>
#include <cstdint>

namespace pixva::keys {

constexpr std::uint16_t code(std::uint8_t scan, std::uint8_t character = 0) {
    return static_cast<std::uint16_t>(scan << 8 | character);
}
constexpr std::uint8_t scanOf(std::uint16_t key) {
    return static_cast<std::uint8_t>(key >> 8);
}
constexpr std::uint8_t characterOf(std::uint16_t key) {
    return static_cast<std::uint8_t>(key & 0xFF);
}

/// A function or cursor key alone and with Shift, Ctrl or Alt; the PC knows one modifier at a
/// time.
struct ModifiedKey {
    std::uint16_t plain, shift, ctrl, alt;
};

enum class Special : std::uint8_t {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
};

inline constexpr std::array<ModifiedKey, 22> kSpecialKeys = {{
    {0x3B00, 0x5400, 0x5E00, 0x6800}, // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900}, // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00}, // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00}, // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00}, // F5
    {0x4000, 0x5900, 0x6300, 0x6D00}, // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00}, // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00}, // F8
    {0x4300, 0x5C00, 0x6600, 0x7000}, // F9
    {0x4400, 0x5D00, 0x6700, 0x7100}, // F10
    {0x8500, 0x8700, 0x8900, 0x8B00}, // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00}, // F12
    {0x4800, 0x4800, 0x8D00, 0x9800}, // Up
    {0x5000, 0x5000, 0x9100, 0xA000}, // Down
    {0x4B00, 0x4B00, 0x7300, 0x9B00}, // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00}, // Right
    {0x4700, 0x4700, 0x7700, 0x9700}, // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00}, // End
    {0x4900, 0x4900, 0x8400, 0x9900}, // Page Up
    {0x5100, 0x5100, 0x7600, 0xA100}, // Page Down
    {0x5200, 0x5200, 0x9200, 0xA200}, // Insert
    {0x5300, 0x5300, 0x9300, 0xA300}, // Delete
}};

constexpr const ModifiedKey& special(Special key) {
    return kSpecialKeys[static_cast<std::size_t>(key)];
}

inline constexpr std::uint16_t F1 = special(Special::F1).plain;
inline constexpr std::uint16_t F2 = special(Special::F2).plain;
inline constexpr std::uint16_t F3 = special(Special::F3).plain;
inline constexpr std::uint16_t F4 = special(Special::F4).plain;
inline constexpr std::uint16_t F5 = special(Special::F5).plain;
inline constexpr std::uint16_t F6 = special(Special::F6).plain;
inline constexpr std::uint16_t F7 = special(Special::F7).plain;
inline constexpr std::uint16_t F8 = special(Special::F8).plain;
inline constexpr std::uint16_t F9 = special(Special::F9).plain;
inline constexpr std::uint16_t F10 = special(Special::F10).plain;
inline constexpr std::uint16_t F11 = special(Special::F11).plain;
inline constexpr std::uint16_t F12 = special(Special::F12).plain;
inline constexpr std::uint16_t Up = special(Special::Up).plain;
inline constexpr std::uint16_t Down = special(Special::Down).plain;
inline constexpr std::uint16_t Left = special(Special::Left).plain;
inline constexpr std::uint16_t Right = special(Special::Right).plain;
inline constexpr std::uint16_t Home = special(Special::Home).plain;
inline constexpr std::uint16_t End = special(Special::End).plain;
inline constexpr std::uint16_t PageUp = special(Special::PageUp).plain;
inline constexpr std::uint16_t PageDown = special(Special::PageDown).plain;
inline constexpr std::uint16_t Insert = special(Special::Insert).plain;
inline constexpr std::uint16_t Delete = special(Special::Delete).plain;
inline constexpr std::uint16_t CtrlUp = special(Special::Up).ctrl;
inline constexpr std::uint16_t CtrlPageUp = special(Special::PageUp).ctrl;

inline constexpr std::uint16_t Escape = code(0x01, 0x1B);
inline constexpr std::uint16_t Backspace = code(0x0E, 0x08);
inline constexpr std::uint16_t Tab = code(0x0F, 0x09);
inline constexpr std::uint16_t ShiftTab = code(0x0F);
inline constexpr std::uint16_t Enter = code(0x1C, 0x0D);
inline constexpr std::uint16_t Space = code(0x39, ' ');
inline constexpr std::uint16_t CtrlSpace = code(0x03); // also Ctrl+2: character 0
inline constexpr std::uint16_t AltBackspace = code(0x0E);
inline constexpr std::uint16_t AltEnter = code(0x1C);
inline constexpr std::uint16_t AltX = code(0x2D);

namespace detail {
// Scan codes of the US PC keyboard for the printable ASCII characters 20h-7Eh.
inline constexpr std::array<std::uint8_t, 95> kScanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, // space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35, // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, // 0-7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // @ A-G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // H-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // P-W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // ` a-g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // h-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // p-w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,       // x y z { | } ~
};
} // namespace detail

/// The code the PC keyboard gives for a character typed (US layout scan codes); the upper half
/// has no key of its own and comes with scan code 0.
constexpr std::uint16_t characterKey(std::uint8_t c) {
    switch (c) {
    case 0x08:
    case 0x7F:
        return Backspace;
    case 0x09:
        return Tab;
    case 0x0A:
    case 0x0D:
        return Enter; // with or without CR translation
    case 0x1B:
        return Escape;
    case 0x00:
        return CtrlSpace;
    default:
        break;
    }
    if (c >= 0x01 && c <= 0x1A) // Ctrl+letter: the letter's scan code
        return code(detail::kScanCodes[static_cast<std::size_t>('a' + c - 1 - 0x20)], c);
    if (c >= 0x20 && c <= 0x7E)
        return code(detail::kScanCodes[c - 0x20u], c);
    return code(0, c);
}

/// The code of Alt with a character key; 0 when the PC has none.
constexpr std::uint16_t altKey(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z')
        c = static_cast<std::uint8_t>(c - 'A' + 'a');
    if (c >= '1' && c <= '9')
        return code(static_cast<std::uint8_t>(0x78 + (c - '1')));
    if (c == '0')
        return code(0x81);
    if (c == '-')
        return code(0x82);
    if (c == '=')
        return code(0x83);
    if (c >= 'a' && c <= 'z')
        return code(detail::kScanCodes[c - 0x20u]);
    return 0;
}

/// "A" for Animation, with or without Shift.
inline constexpr std::uint16_t LetterA = characterKey('a');
inline constexpr std::uint16_t CapitalA = characterKey('A');

static_assert(altKey('x') == AltX);
static_assert(characterKey(' ') == Space);

} // namespace pixva::keys
