// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/key_decoder.hpp"

#include "platform/terminal/key_sequences.hpp"

#include <optional>

namespace pixva {

namespace {

constexpr char kEsc = '\x1b';
// A sequence longer than this is garbage; it is skipped instead of growing without end.
constexpr std::size_t kLongestSequence = 48;

void pushKey(std::vector<InputEvent>& out, std::uint16_t code) {
    if (code != 0)
        out.push_back({InputEvent::Kind::Key, code, {}});
}

bool isParameterByte(std::uint8_t c) {
    return c >= 0x20 && c <= 0x3F;
}
bool isFinalByte(std::uint8_t c) {
    return c >= 0x40 && c <= 0x7E;
}

/// Where a sequence after ESC [ or ESC O ends.
struct SequenceEnd {
    enum class Kind {
        Complete,    // `length` bytes, the final character included
        Interrupted, // a byte that belongs to no sequence stands at `length`
        NeedMore,
        TooLong,
    };
    Kind kind;
    std::size_t length = 0;
};

SequenceEnd findEnd(std::string_view bytes) {
    using Kind = SequenceEnd::Kind;
    if (bytes.size() < 3)
        return {Kind::NeedMore};
    // Two forms of a fixed length: the Linux console's F1-F5, ESC [ [ A..E, and the X10 mouse
    // report, ESC [ M and three bytes of any value.
    if (bytes[1] == '[' && (bytes[2] == '[' || bytes[2] == 'M')) {
        const std::size_t length = bytes[2] == '[' ? 4 : 6;
        return bytes.size() < length ? SequenceEnd{Kind::NeedMore}
                                     : SequenceEnd{Kind::Complete, length};
    }
    bool digitsOnly = true;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        if (i >= kLongestSequence)
            return {Kind::TooLong};
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        // rxvt ends its Shift forms with '$', which is an intermediate character elsewhere.
        if (isFinalByte(c) || (c == '$' && digitsOnly && i > 2))
            return {Kind::Complete, i + 1};
        if (!isParameterByte(c))
            return {Kind::Interrupted, i};
        digitsOnly = digitsOnly && c >= '0' && c <= '9';
    }
    return {Kind::NeedMore};
}

/// ESC and a key is that key with Alt, where the PC has such a code.
std::uint16_t escapePrefixedKey(std::uint8_t c) {
    if (const auto alt = keys::altKey(c))
        return alt;
    if (c == 0x7F || c == 0x08)
        return keys::AltBackspace;
    if (c == 0x0D)
        return keys::AltEnter;
    return 0;
}

} // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<InputEvent>& out) {
    pending_.append(bytes);
    std::size_t start = 0;
    while (start < pending_.size()) {
        const std::string_view rest{pending_.data() + start, pending_.size() - start};
        if (discarding_) {
            start += discard(rest);
            continue;
        }
        std::size_t used = 0;
        if (decodeOne(rest, used, out) == Status::NeedMore)
            break;
        start += used;
    }
    pending_.erase(0, start);
}

std::size_t KeyDecoder::discard(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        if (isParameterByte(c))
            continue;
        discarding_ = false;
        return isFinalByte(c) ? i + 1 : i;
    }
    return bytes.size();
}

void KeyDecoder::flush(std::vector<InputEvent>& out) {
    discarding_ = false;
    if (pending_.empty())
        return;
    std::string rest;
    rest.swap(pending_);
    if (rest[0] == kEsc) {
        rest.erase(0, 1);
        // ESC and one character typed quickly is still Alt with that key.
        if (rest.size() == 1) {
            if (const auto alt = keys::altKey(static_cast<std::uint8_t>(rest.front()))) {
                pushKey(out, alt);
                return;
            }
        }
        pushKey(out, keys::Escape);
    }
    for (char c : rest)
        pushKey(out, byteKey(static_cast<std::uint8_t>(c)));
}

std::uint16_t KeyDecoder::byteKey(std::uint8_t byte) const {
    if (const auto key = unicodeKey(byte)) // ASCII, or a Latin-1 character CP437 has
        return key;
    // A meta key that sets the high bit (Alt+X: ø). On a UTF-8 terminal these bytes are always
    // characters: a Danish ø must never quit the program.
    if (!utf8_ && byte >= 0x80)
        return keys::altKey(static_cast<std::uint8_t>(byte & 0x7F));
    return 0;
}

KeyDecoder::Status KeyDecoder::decodeOne(std::string_view bytes, std::size_t& used,
                                         std::vector<InputEvent>& out) {
    if (bytes.front() == kEsc)
        return decodeEscape(bytes, used, out);
    return decodeCharacter(bytes, used, out);
}

KeyDecoder::Status KeyDecoder::decodeCharacter(std::string_view bytes, std::size_t& used,
                                               std::vector<InputEvent>& out) {
    const auto lead = static_cast<std::uint8_t>(bytes.front());
    used = 1;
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
            pushKey(out, unicodeKey(code)); // characters outside CP437 are dropped
            used = length;
            return Status::Done;
        }
        if (i == bytes.size())
            return Status::NeedMore;
    }
    pushKey(out, byteKey(lead));
    return Status::Done;
}

KeyDecoder::Status KeyDecoder::decodeEscape(std::string_view bytes, std::size_t& used,
                                            std::vector<InputEvent>& out) {
    if (bytes.size() < 2)
        return Status::NeedMore;
    const auto second = static_cast<std::uint8_t>(bytes[1]);
    if (second != '[' && second != 'O') {
        // Meta sends escape: ESC and a character is Alt with that character's key. ESC before
        // anything else is Escape, and what follows a key of its own.
        const std::uint16_t alt = second == static_cast<std::uint8_t>(kEsc)
                                      ? std::uint16_t{0}
                                      : escapePrefixedKey(second);
        pushKey(out, alt != 0 ? alt : keys::Escape);
        used = alt != 0 ? 2 : 1;
        return Status::Done;
    }
    // Find the end, look the sequence up, apply its modifiers.
    const SequenceEnd end = findEnd(bytes);
    switch (end.kind) {
    case SequenceEnd::Kind::NeedMore:
        return Status::NeedMore;
    case SequenceEnd::Kind::TooLong:
        discarding_ = true;
        used = kLongestSequence;
        return Status::Done;
    case SequenceEnd::Kind::Interrupted: // not a sequence: what came so far is dropped
        used = end.length;
        return Status::Done;
    case SequenceEnd::Kind::Complete:
        break;
    }
    used = end.length;
    const std::string_view sequence = bytes.substr(0, used);
    if (const auto mouse = mouse_.read(sequence)) {
        out.push_back({InputEvent::Kind::Mouse, 0, *mouse});
        return Status::Done;
    }
    if (const auto match = lookUpKeySequence(sequence))
        pushKey(out, applyModifiers(match->key, match->modifiers));
    return Status::Done;
}

} // namespace pixva
