// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns the bytes a terminal sends into PC BIOS key codes (scan code high, character low) and
// mouse states. Pure: no I/O, no clock; the caller reports when the escape timeout has passed.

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
    /// `utf8`: the terminal sends UTF-8; otherwise bytes above 7Fh are Latin-1 or meta keys.
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    /// Decodes what can be decoded; an incomplete sequence waits for more bytes.
    void feed(std::string_view bytes, std::vector<InputEvent>& out);
    /// No byte followed within the escape timeout: a waiting ESC is the Escape key, the bytes
    /// after it are keys of their own.
    void flush(std::vector<InputEvent>& out);
    /// True while bytes of an unfinished sequence wait.
    bool hasPending() const { return !pending_.empty(); }

  private:
    enum class Status { Done, NeedMore };
    Status decodeOne(std::string_view bytes, std::size_t& used, std::vector<InputEvent>& out);
    Status decodeEscape(std::string_view bytes, std::size_t& used, std::vector<InputEvent>& out);
    void decodeCsi(std::string_view params, char final, std::vector<InputEvent>& out);
    void mouseReport(int button, int column, int row, bool release, bool sgr,
                     std::vector<InputEvent>& out);

    bool utf8_;
    std::string pending_;
    MouseState mouse_{}; // buttons held so far: a report tells one button's change
};

/// The code the PC keyboard gives for a character typed (US layout scan codes).
std::uint16_t characterKey(std::uint8_t character);
/// The code of Alt with a character key; 0 when the PC has none.
std::uint16_t altKey(std::uint8_t character);

} // namespace pixva
