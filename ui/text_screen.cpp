// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_screen.hpp"

namespace pixva {

TextScreen::TextScreen(TextConsole& console, ErrorReporter& errors, const DirectorySearch& search,
                       MonotonicClock& clock)
    : console_(console), errors_(errors), search_(search), clock_(clock) {}

void TextScreen::beep(std::uint16_t hertz, std::uint16_t milliseconds) {
    errors_.beep(hertz, milliseconds);
}

void TextScreen::pause(std::uint16_t milliseconds) {
    console_.pause(milliseconds);
}

void TextScreen::flushMessage(MessageCode code) {
    // A build writes a message for every bitmap; the terminal needs to see only as many of
    // them as it can show.
    const std::uint64_t now = clock_.milliseconds();
    if (flushed_ && code == lastFlushedCode_ && now - lastFlushMs_ < kMessageFlushIntervalMs)
        return;
    console_.present();
    lastFlushMs_ = now;
    flushed_ = true;
    lastFlushedCode_ = code;
}

} // namespace pixva
