// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/key_decoder.hpp"

#include "platform/cp437.hpp"

#include <array>
#include <charconv>
#include <optional>

namespace pixva {

namespace {

constexpr char kEsc = '\x1b';
// A sequence longer than this is garbage; it is dropped instead of growing without end.
constexpr std::size_t kLongestSequence = 48;

// Scan codes of the US PC keyboard for the printable ASCII characters 20h-7Eh.
constexpr std::array<std::uint8_t, 95> kScanCodes = {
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

constexpr std::uint16_t key(std::uint8_t scan, std::uint8_t character = 0) {
    return static_cast<std::uint16_t>(scan << 8 | character);
}

// Function and cursor keys, with the codes the PC gives with Shift, Ctrl and Alt.
struct SpecialKey {
    std::uint16_t plain, shift, ctrl, alt;
};

enum Special : std::size_t {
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

constexpr SpecialKey kSpecial[] = {
    {0x3B00, 0x5400, 0x5E00, 0x6800}, {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00}, {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00}, {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000}, {0x4400, 0x5D00, 0x6700, 0x7100},
    {0x8500, 0x8700, 0x8900, 0x8B00}, {0x8600, 0x8800, 0x8A00, 0x8C00},
    {0x4800, 0x4800, 0x8D00, 0x9800}, {0x5000, 0x5000, 0x9100, 0xA000},
    {0x4B00, 0x4B00, 0x7300, 0x9B00}, {0x4D00, 0x4D00, 0x7400, 0x9D00},
    {0x4700, 0x4700, 0x7700, 0x9700}, {0x4F00, 0x4F00, 0x7500, 0x9F00},
    {0x4900, 0x4900, 0x8400, 0x9900}, {0x5100, 0x5100, 0x7600, 0xA100},
    {0x5200, 0x5200, 0x9200, 0xA200}, {0x5300, 0x5300, 0x9300, 0xA300},
};

/// xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
std::uint16_t specialKey(Special which, int modifier) {
    const SpecialKey& k = kSpecial[which];
    const int bits = modifier > 1 ? modifier - 1 : 0;
    if (bits & 4)
        return k.ctrl;
    if (bits & 2)
        return k.alt;
    if (bits & 1)
        return k.shift;
    return k.plain;
}

std::optional<Special> tildeKey(int number) {
    switch (number) {
    case 1:
    case 7:
        return Home; // 7: rxvt
    case 2:
        return Insert;
    case 3:
        return Delete;
    case 4:
    case 8:
        return End; // 8: rxvt
    case 5:
        return PageUp;
    case 6:
        return PageDown;
    case 11:
        return F1;
    case 12:
        return F2;
    case 13:
        return F3;
    case 14:
        return F4;
    case 15:
        return F5;
    case 17:
        return F6;
    case 18:
        return F7;
    case 19:
        return F8;
    case 20:
        return F9;
    case 21:
        return F10;
    case 23:
        return F11;
    case 24:
        return F12;
    default:
        return std::nullopt;
    }
}

std::optional<Special> letterKey(char final) {
    switch (final) {
    case 'A':
        return Up;
    case 'B':
        return Down;
    case 'C':
        return Right;
    case 'D':
        return Left;
    case 'H':
        return Home;
    case 'F':
        return End;
    case 'P':
        return F1;
    case 'Q':
        return F2;
    case 'R':
        return F3;
    case 'S':
        return F4;
    default:
        return std::nullopt;
    }
}

/// The numbers of a parameter string "1;5": missing ones are 0.
std::vector<int> numbers(std::string_view params) {
    std::vector<int> out;
    std::size_t start = 0;
    while (start <= params.size()) {
        const auto end = std::min(params.find(';', start), params.size());
        int value = 0;
        const auto field = params.substr(start, end - start);
        std::from_chars(field.data(), field.data() + field.size(), value);
        out.push_back(value);
        start = end + 1;
    }
    return out;
}

void pushKey(std::vector<InputEvent>& out, std::uint16_t code) {
    out.push_back({InputEvent::Kind::Key, code, {}});
}

/// A character of the terminal's character set, as the PC would deliver it.
std::uint16_t unicodeKey(char32_t code) {
    if (code < 0x80)
        return characterKey(static_cast<std::uint8_t>(code));
    if (const auto cp437 = unicodeToCp437(code))
        return key(0, *cp437);
    // A meta key that sets the high bit arrives as a Latin-1 letter outside CP437 (Alt+X: ø).
    if (code <= 0xFF) {
        if (const auto alt = altKey(static_cast<std::uint8_t>(code & 0x7F)))
            return alt;
    }
    return 0;
}

} // namespace

std::uint16_t characterKey(std::uint8_t c) {
    switch (c) {
    case 0x08:
    case 0x7F:
        return 0x0E08; // Backspace
    case 0x09:
        return 0x0F09;
    case 0x0A:
    case 0x0D:
        return 0x1C0D; // Enter, with or without CR translation
    case 0x1B:
        return 0x011B;
    case 0x00:
        return 0x0300; // Ctrl+2 / Ctrl+Space
    default:
        break;
    }
    if (c >= 0x01 && c <= 0x1A) // Ctrl+letter: the letter's scan code
        return key(kScanCodes[static_cast<std::size_t>('a' + c - 1 - 0x20)], c);
    if (c >= 0x20 && c <= 0x7E)
        return key(kScanCodes[c - 0x20u], c);
    return key(0, c);
}

std::uint16_t altKey(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z')
        c = static_cast<std::uint8_t>(c - 'A' + 'a');
    if (c >= '1' && c <= '9')
        return key(static_cast<std::uint8_t>(0x78 + (c - '1')));
    if (c == '0')
        return 0x8100;
    if (c == '-')
        return 0x8200;
    if (c == '=')
        return 0x8300;
    if (c >= 'a' && c <= 'z')
        return key(kScanCodes[c - 0x20u]);
    return 0;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<InputEvent>& out) {
    pending_.append(bytes);
    std::size_t start = 0;
    while (start < pending_.size()) {
        std::size_t used = 0;
        const std::string_view rest{pending_.data() + start, pending_.size() - start};
        if (decodeOne(rest, used, out) == Status::NeedMore) {
            if (rest.size() <= kLongestSequence)
                break;
            used = rest.size(); // no terminal sends this: garbage, not keys
        }
        start += used;
    }
    pending_.erase(0, start);
}

void KeyDecoder::flush(std::vector<InputEvent>& out) {
    if (pending_.empty())
        return;
    std::string rest;
    rest.swap(pending_);
    if (!rest.empty() && rest[0] == kEsc) {
        rest.erase(0, 1);
        // ESC and one character typed quickly is still Alt with that key.
        if (rest.size() == 1) {
            const auto c = static_cast<std::uint8_t>(rest.front());
            if (const auto alt = altKey(c)) {
                pushKey(out, alt);
                return;
            }
        }
        pushKey(out, 0x011B);
    }
    for (char c : rest) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (const auto code = byte < 0x80 ? characterKey(byte) : unicodeKey(byte))
            pushKey(out, code);
    }
}

KeyDecoder::Status KeyDecoder::decodeOne(std::string_view bytes, std::size_t& used,
                                         std::vector<InputEvent>& out) {
    const auto lead = static_cast<std::uint8_t>(bytes.front());
    if (lead == static_cast<std::uint8_t>(kEsc))
        return decodeEscape(bytes, used, out);
    if (lead < 0x80) {
        pushKey(out, characterKey(lead));
        used = 1;
        return Status::Done;
    }
    if (utf8_ && lead >= 0xC2 && lead <= 0xF4) {
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t code = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
        std::size_t i = 1;
        for (; i < length && i < bytes.size(); ++i) {
            const auto next = static_cast<std::uint8_t>(bytes[i]);
            if ((next & 0xC0) != 0x80)
                break;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (i == length) {
            if (const auto k = unicodeKey(code))
                pushKey(out, k);
            used = length;
            return Status::Done;
        }
        if (i == bytes.size())
            return Status::NeedMore;
    }
    // Not UTF-8: a Latin-1 character or a meta key.
    if (const auto k = unicodeKey(lead))
        pushKey(out, k);
    used = 1;
    return Status::Done;
}

KeyDecoder::Status KeyDecoder::decodeEscape(std::string_view bytes, std::size_t& used,
                                            std::vector<InputEvent>& out) {
    if (bytes.size() < 2)
        return Status::NeedMore;
    const char second = bytes[1];
    if (second == '[' || second == 'O') {
        if (bytes.size() < 3)
            return Status::NeedMore;
        // Linux console F1-F5: ESC [ [ A .. E.
        if (second == '[' && bytes[2] == '[') {
            if (bytes.size() < 4)
                return Status::NeedMore;
            const char letter = bytes[3];
            if (letter >= 'A' && letter <= 'E')
                pushKey(out, specialKey(static_cast<Special>(F1 + (letter - 'A')), 1));
            used = 4;
            return Status::Done;
        }
        // X10 mouse: ESC [ M and three bytes of button, column, row, each offset by 32.
        if (second == '[' && bytes[2] == 'M') {
            if (bytes.size() < 6)
                return Status::NeedMore;
            const int button = static_cast<std::uint8_t>(bytes[3]) - 32;
            const int column = static_cast<std::uint8_t>(bytes[4]) - 32;
            const int row = static_cast<std::uint8_t>(bytes[5]) - 32;
            mouseReport(button, column, row, false, false, out);
            used = 6;
            return Status::Done;
        }
        std::size_t i = 2;
        while (i < bytes.size()) {
            const auto c = static_cast<std::uint8_t>(bytes[i]);
            if (c >= 0x40 && c <= 0x7E)
                break;
            if (c < 0x20 || c > 0x3F) { // not part of a sequence: end it here
                used = i;
                return Status::Done;
            }
            ++i;
        }
        if (i == bytes.size())
            return Status::NeedMore;
        const std::string_view params = bytes.substr(2, i - 2);
        const char final = bytes[i];
        used = i + 1;
        if (second == 'O') {
            const int modifier = params.empty() ? 1 : numbers(params).back();
            if (final == 'M')
                pushKey(out, 0x1C0D);              // keypad Enter
            else if (final >= 'a' && final <= 'd') // rxvt Ctrl+arrows
                pushKey(out, specialKey(static_cast<Special>(Up + (final - 'a')), 5));
            else if (const auto special = letterKey(final))
                pushKey(out, specialKey(*special, modifier));
            return Status::Done;
        }
        decodeCsi(params, final, out);
        return Status::Done;
    }
    if (second == kEsc) { // Escape, then whatever follows
        pushKey(out, 0x011B);
        used = 1;
        return Status::Done;
    }
    // Meta sends escape: ESC and a character is Alt with that character's key.
    const auto c = static_cast<std::uint8_t>(second);
    used = 2;
    if (const auto alt = altKey(c))
        pushKey(out, alt);
    else if (c == 0x7F || c == 0x08)
        pushKey(out, 0x0E00); // Alt+Backspace
    else if (c == 0x0D)
        pushKey(out, 0x1C00);
    else {
        pushKey(out, 0x011B);
        used = 1;
    }
    return Status::Done;
}

void KeyDecoder::decodeCsi(std::string_view params, char final, std::vector<InputEvent>& out) {
    if (!params.empty() && params.front() == '<') { // SGR mouse
        if (final != 'M' && final != 'm')
            return;
        const auto fields = numbers(params.substr(1));
        if (fields.size() == 3)
            mouseReport(fields[0], fields[1], fields[2], final == 'm', true, out);
        return;
    }
    if (!params.empty() && (params.front() < '0' || params.front() > '9') && params.front() != ';')
        return; // private replies (?, >, =) are not keys
    const auto fields = numbers(params);
    const int first = fields.front();
    const int modifier = fields.size() > 1 ? fields[1] : 1;
    switch (final) {
    case '~':
        if (const auto special = tildeKey(first))
            pushKey(out, specialKey(*special, modifier));
        return;
    case '^': // rxvt: Ctrl
        if (const auto special = tildeKey(first))
            pushKey(out, specialKey(*special, 5));
        return;
    case '$': // rxvt: Shift
    case '@':
        if (const auto special = tildeKey(first))
            pushKey(out, specialKey(*special, final == '$' ? 2 : 6));
        return;
    case 'Z':
        pushKey(out, 0x0F00); // Shift+Tab
        return;
    case 'a':
    case 'b':
    case 'c':
    case 'd': // rxvt Shift+arrows
        pushKey(out, specialKey(static_cast<Special>(Up + (final - 'a')), 2));
        return;
    case 'u': { // kitty and fixterms: the key's code point
        if (first <= 0 || first > 0x10FFFF)
            return;
        const int bits = modifier > 1 ? modifier - 1 : 0;
        const auto code = static_cast<char32_t>(first);
        if ((bits & 2) && code < 0x80) {
            if (const auto alt = altKey(static_cast<std::uint8_t>(code))) {
                pushKey(out, alt);
                return;
            }
        }
        if ((bits & 4) && code >= 'a' && code <= 'z') {
            pushKey(out, characterKey(static_cast<std::uint8_t>(code - 'a' + 1)));
            return;
        }
        if (const auto k = unicodeKey(code))
            pushKey(out, k);
        return;
    }
    default:
        if (const auto special = letterKey(final))
            pushKey(out, specialKey(*special, modifier));
        return;
    }
}

void KeyDecoder::mouseReport(int button, int column, int row, bool release, bool sgr,
                             std::vector<InputEvent>& out) {
    if (column < 1)
        column = 1;
    if (row < 1)
        row = 1;
    mouse_.x = static_cast<std::uint16_t>(std::min(column - 1, 0x1FFF) * 8);
    mouse_.y = static_cast<std::uint16_t>(std::min(row - 1, 0x1FFF) * 8);
    const bool motion = (button & 32) != 0;
    const bool wheel = (button & 64) != 0;
    const int which = button & 3;
    // Terminal button numbers 0 left, 1 middle, 2 right; the PC bits are 0 left, 1 right, 2 middle.
    constexpr std::uint16_t kBits[3] = {1, 4, 2};
    if (!wheel && !motion) {
        if (!sgr && which == 3) // X10 release: which button is not told
            mouse_.buttons = 0;
        else if (which < 3) {
            if (release)
                mouse_.buttons = static_cast<std::uint16_t>(mouse_.buttons & ~kBits[which]);
            else
                mouse_.buttons = static_cast<std::uint16_t>(mouse_.buttons | kBits[which]);
        }
    }
    out.push_back({InputEvent::Kind::Mouse, 0, mouse_});
}

} // namespace pixva
