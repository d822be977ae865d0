// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_screen.hpp"

namespace pixva {

TextScreen::TextScreen(TextConsole& console, ErrorReporter& errors, const DirectorySearch& search)
    : console_(console), errors_(errors), search_(search) {}

void TextScreen::beep(std::uint16_t hertz, std::uint16_t milliseconds) {
    errors_.beep(hertz, milliseconds);
}

void TextScreen::pause(std::uint16_t milliseconds) {
    console_.pause(milliseconds);
}

} // namespace pixva
