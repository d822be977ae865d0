// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns the bytes a terminal sends into PC BIOS key codes (scan code high, character low) and
// mouse states. Pure: no I/O, no clock; the caller reports when the escape timeout has passed.
// However the reads split the bytes, they decode the same.

#include "platform/terminal/mouse_report.hpp"
#include "platform/text_console.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pixva {

struct InputEvent {
    enum class Kind : std::uint8_t { Key, Mouse };
    Kind kind = Kind::Key;
    std::uint16_t key = 0;
    MouseState mouse{};
    bool operator==(const InputEvent&) const = default;
};

class KeyDecoder {
  public:
    /// `utf8`: the terminal sends UTF-8, and bytes above 7Fh are always parts of characters;
    /// otherwise they are Latin-1 characters or keys with a meta key that sets the high bit.
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    /// Decodes what can be decoded; an incomplete sequence waits for more bytes.
    void feed(std::string_view bytes, std::vector<InputEvent>& out);
    /// No byte followed within the escape timeout: a waiting ESC is the Escape key, the bytes
    /// after it are keys of their own.
    void flush(std::vector<InputEvent>& out);
    /// True while bytes of an unfinished sequence wait.
    bool hasPending() const { return !pending_.empty() || discarding_; }

  private:
    enum class Status { Done, NeedMore };
    Status decodeOne(std::string_view bytes, std::size_t& used, std::vector<InputEvent>& out);
    Status decodeCharacter(std::string_view bytes, std::size_t& used, std::vector<InputEvent>& out);
    Status decodeEscape(std::string_view bytes, std::size_t& used, std::vector<InputEvent>& out);
    /// Skips the rest of an overlong sequence; the bytes used.
    std::size_t discard(std::string_view bytes);
    /// A byte that is no part of a UTF-8 character, or any byte without UTF-8.
    std::uint16_t byteKey(std::uint8_t byte) const;

    bool utf8_;
    std::string pending_;
    bool discarding_ = false; // inside a sequence too long for any key, until its end
    MouseReportReader mouse_;
};

} // namespace pixva
