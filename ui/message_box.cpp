// SPDX-License-Identifier: GPL-3.0-or-later
// The message box and the one-line input prompt.
#include "platform/cp437_literal.hpp"
#include "ui/console_writing.hpp"
#include "ui/message_texts.hpp"
#include "ui/screen_colours.hpp"
#include "ui/text_screen.hpp"

#include <algorithm>
#include <string>

namespace pixva {

namespace {

using namespace colour;

// Draws a framed message box at a fixed place and a one-line prompt wherever the caller asks. The
// empty message box is drawn once and kept in messageBuffer_; later messages restore it, which
// also wipes the previous text, and write their lines on top. The prompt is drawn afresh on each
// call and reads its answer through inputLine_. Neither saves the cells it covers, so the caller
// has to repaint them.
constexpr int kBoxLeft = 27;
constexpr int kBoxTop = 11;
constexpr int kBoxRight = 66;
constexpr int kBoxBottom = 15;
constexpr int kInteriorRight = 65;

constexpr std::size_t kTitleWidth = 24;
constexpr int kFieldOffset = 9; // the input field's first column inside the prompt

/// A row of a box: the first character of `ends`, `inner` times its middle one, its last one.
std::string boxRow(std::string_view ends, std::size_t inner) {
    // `ends` must hold three CP437 bytes; in plain UTF-8 the indexes would cut a frame character
    // apart.
    return std::string{ends[0]} + std::string(inner, ends[1]) + ends[2];
}

} // namespace

void TextScreen::showMessage(MessageCode code, std::string_view text) {
    console_.setTextColor(kBlack);
    console_.setBackground(kLightCyan);
    if (messageSaved == 1) {
        console_.restoreRect(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, messageBuffer_);
    } else {
        writeAt(console_, kBoxLeft, 11, boxRow("╔═╗"_cp437, 38));
        for (int row = 12; row <= 14; ++row)
            writeAt(console_, kBoxLeft, row, boxRow("║ ║"_cp437, 38));
        writeAt(console_, kBoxLeft, 15, boxRow("╚═╝"_cp437, 38));
        // The box is saved while still empty; saved after the text, it would bring the first
        // message back under every later one.
        console_.saveRect(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, messageBuffer_);
        messageSaved = 1;
    }
    for (const auto& line : messageLines(code)) {
        console_.setTextColor(line.colour);
        std::string shown = fillPlaceholder(line.text, text);
        // A handed-in name longer than the box allows must not break its frame.
        if (line.text.find("%s") != std::string_view::npos) {
            // A line starting in column 30 has 65 - 30 + 1 = 36 cells before the right frame.
            const auto room = static_cast<std::size_t>(kInteriorRight - line.column + 1);
            if (shown.size() > room)
                shown.resize(room);
        }
        writeAt(console_, line.column, line.row, shown);
    }
    flushMessage(code);
}

std::string TextScreen::inputPrompt(std::uint8_t maxLength, int column, int row,
                                    std::string_view title) {
    // A cancelled prompt and an empty answer look the same here; inputPromptUnlessCancelled tells
    // them apart.
    return inputPromptUnlessCancelled(maxLength, column, row, title).value_or(std::string{});
}

std::optional<std::string> TextScreen::inputPromptUnlessCancelled(std::uint8_t maxLength,
                                                                  int column, int row,
                                                                  std::string_view title) {
    console_.setCursorShape(CursorShape::Underline);
    console_.setTextColor(kYellow);
    console_.setBackground(kRed);
    writeAt(console_, column, row,
            std::string{"╔═["_cp437} + std::string(24, ' ') + std::string{"]═╗"_cp437});
    writeAt(console_, column, row + 1, boxRow("║ ║"_cp437, 28));
    std::string field = boxRow("║ ║"_cp437, 28);
    field.replace(kFieldOffset, 13, 13, '_'); // the places the answer may take
    writeAt(console_, column, row + 2, field);
    writeAt(console_, column, row + 3, boxRow("╚═╝"_cp437, 28));

    console_.setTextColor(kWhite);
    writeAt(console_, column + 3, row, title.substr(0, std::min(title.size(), kTitleWidth)));
    console_.moveCursor(column + kFieldOffset, row + 2);

    inputLine_.fill(0);
    // Byte 0 tells readLine the maximum length; it returns the length in byte 1 and the text from
    // byte 2. The answer "AB" gives 2, 'A', 'B'.
    inputLine_[0] = maxLength;
    const bool entered = console_.readLine(inputLine_);
    // Comes before the check, so the cursor is hidden after a cancelled prompt too.
    console_.setCursorShape(CursorShape::Hidden);
    if (!entered)
        return std::nullopt;
    return std::string{reinterpret_cast<const char*>(&inputLine_[2]), inputLine_[1]};
}

} // namespace pixva
