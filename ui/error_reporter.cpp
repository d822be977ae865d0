// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/error_reporter.hpp"

#include "platform/cp437_literal.hpp"
#include "ui/message_texts.hpp"
#include "ui/screen_colours.hpp"

#include <cstdlib>
#include <string>

namespace pixva {

namespace {

// Ends the program with a German message on the text screen, a beep and a key wait. fatalError
// picks the text by kind, puts the name into it and hands status 1 to the exit callback. An
// unknown kind yields an empty text, which leaves out the message line but not the rest of the
// sequence.
std::string_view fatalText(std::uint16_t kind) {
    switch (kind) {
    case ErrorReporter::kFileNotLoaded:
        return "Datei <%s> konnte nicht geladen werden!  ErrorCode=1"_cp437;
    case ErrorReporter::kOutOfMemory:
        return "Nicht genügend Speicher für <%s> vorhanden!  ErrorCode=2"_cp437;
    case ErrorReporter::kVesaModeMissing:
        return "VESA-Modus Nr.<%s> wird nicht unterstützt!  ErrorCode=3"_cp437;
    default:
        return {};
    }
}

} // namespace

ErrorReporter::ErrorReporter(TextConsole& console, std::function<void(int)> exitProgram)
    : console_(console), exitProgram_(std::move(exitProgram)) {}

void ErrorReporter::fatalError(std::uint16_t kind, std::string_view name) {
    console_.reinitialise();
    console_.setTextColor(colour::kLightRed);
    const std::string_view text = fatalText(kind);
    if (!text.empty())
        console_.writeGlyphs(fillPlaceholder(text, name)); // the name may hold any byte
    console_.setTextColor(colour::kLightGrey);
    console_.write("\n\rBeliebige Taste...\n\r");
    beep(300, 300);
    console_.waitKey();
    // A program that could not start has failed: the status says so.
    if (exitProgram_)
        exitProgram_(1);
    // Reached when no callback was given or when it returned; a [[noreturn]] function must not
    // fall off its end.
    std::exit(1);
}

// The pause blocks between switching the tone on and off, so its length is the length of the tone.
void ErrorReporter::beep(std::uint16_t hertz, std::uint16_t milliseconds) {
    console_.toneOn(hertz);
    console_.pause(milliseconds);
    console_.toneOff();
}

} // namespace pixva
