// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the message box, by message code: where each line stands and what it says.

#include "ui/message_code.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pixva {

struct MessageLine {
    int column;
    int row;
    std::string_view text; // CP437; "%s" takes the text handed in
    std::uint8_t colour;   // text colour (0 black, 4 red)
};

/// The lines of a code; empty for 15 and for codes outside the table.
std::span<const MessageLine> messageLines(MessageCode code);

/// `line` with `text` in place of its "%s"; a line without one as it is.
std::string fillPlaceholder(std::string_view line, std::string_view text);

} // namespace pixva
