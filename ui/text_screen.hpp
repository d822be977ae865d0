// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fixed main screen with its save areas, the message box, the input prompt, the help screen,
// the list rows and the info panels.

#include "platform/directory_search.hpp"
#include "platform/text_console.hpp"
#include "platform/timer.hpp"
#include "resource/format.hpp"
#include "ui/error_reporter.hpp"
#include "ui/message_code.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pixva {

class TextScreen final {
  public:
    /// `clock` spaces out the updates that messages send to the terminal.
    TextScreen(TextConsole& console, ErrorReporter& errors, const DirectorySearch& search,
               MonotonicClock& clock);

    /// Shortest time between two updates a message sends: about one frame of the display.
    static constexpr std::uint64_t kMessageFlushIntervalMs = 16;

    /// Draws the main screen the first time, restores the saved copy on every later call.
    void drawMainScreen();
    /// Saves the list rows area when listSaved is 0, restores it when 1.
    void saveOrRestoreListArea();

    void showMessage(MessageCode code, std::string_view text);
    /// Returns the typed text (CP437); empty when Esc cancelled the prompt.
    std::string inputPrompt(std::uint8_t maxLength, int column, int row, std::string_view title);
    /// The same, nullopt when Esc cancelled the prompt.
    std::optional<std::string> inputPromptUnlessCancelled(std::uint8_t maxLength, int column,
                                                          int row, std::string_view title);
    void showHelp();

    void writeListRow(std::uint16_t number, std::string_view name, std::uint32_t offset, int row,
                      bool focused);
    void showResourceInfo(std::string_view name, std::string_view identification,
                          std::uint16_t count);
    void showImageInfo(ImageHeader header);
    void showOptions(std::uint8_t hiRes, std::uint8_t log, std::uint8_t sort);

    void beep(std::uint16_t hertz, std::uint16_t milliseconds);
    /// The one beep of every failure that shows no message: 100 Hz for 300 ms.
    void failureBeep() { beep(kFailureBeepHertz, kFailureBeepMilliseconds); }
    static constexpr std::uint16_t kFailureBeepHertz = 100;
    static constexpr std::uint16_t kFailureBeepMilliseconds = 300;
    void pause(std::uint16_t milliseconds);

    TextConsole& console() { return console_; }

    std::uint8_t listSaved = 0; // written by the dispatcher
    std::uint8_t messageSaved = 0;
    std::uint8_t screenSaved = 0;

  private:
    /// Sends a written message to the terminal, unless one of the same code went less than the
    /// interval ago; the next message, pause or key wait sends the state skipped then. A message
    /// of another code always goes at once, so the first message of a command is seen however
    /// soon after the last command's it comes.
    void flushMessage(MessageCode code);

    TextConsole& console_;
    ErrorReporter& errors_;
    const DirectorySearch& search_;
    MonotonicClock& clock_;
    std::uint64_t lastFlushMs_ = 0;
    bool flushed_ = false;
    MessageCode lastFlushedCode_{};
    std::array<std::uint8_t, 4096> textBuffer_{};
    std::array<std::uint8_t, 4096> listBuffer_{};
    std::array<std::uint8_t, 4096> messageBuffer_{};
    std::array<std::uint8_t, 82> inputLine_{};
};

} // namespace pixva
