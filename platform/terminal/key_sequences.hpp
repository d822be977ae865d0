// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The escape sequences terminals send for keys, as one table: which PC key a whole sequence
// stands for, and which modifiers it carries.

#include "platform/pc_keys.hpp"

#include <optional>
#include <string_view>

namespace pixva {

/// Modifier bits as xterm counts them in its parameter (1 + bits).
enum KeyModifier : int { kShift = 1, kAlt = 2, kCtrl = 4 };

struct KeyMatch {
    keys::ModifiedKey key;
    int modifiers = 0;
};

/// The key a complete sequence (ESC included) stands for; nullopt for sequences that are no key
/// (terminal replies, mouse reports, keys the PC lacks).
std::optional<KeyMatch> lookUpKeySequence(std::string_view sequence);

/// The PC code of the key with its modifiers: the PC knows one at a time, Ctrl before Alt
/// before Shift.
constexpr std::uint16_t applyModifiers(const keys::ModifiedKey& key, int modifiers) {
    if (modifiers & kCtrl)
        return key.ctrl;
    if (modifiers & kAlt)
        return key.alt;
    if (modifiers & kShift)
        return key.shift;
    return key.plain;
}

/// A character typed, with the codes the PC gives for it with Ctrl and Alt; 0 everywhere when
/// the character has no CP437 code.
keys::ModifiedKey characterWithModifiers(char32_t character);
/// A character of the terminal's character set as the PC delivers it; 0 when CP437 lacks it.
std::uint16_t unicodeKey(char32_t character);

} // namespace pixva
