// The message box and the one-line input prompt.
#include "ui/message_texts.hpp"
#include "ui/screen_colours.hpp"
#include "ui/text_screen.hpp"

#include <algorithm>
#include <string>

namespace pixva {

namespace {

using namespace colour;

constexpr int kBoxLeft = 27;
constexpr int kBoxTop = 11;
constexpr int kBoxRight = 66;
constexpr int kBoxBottom = 15;
constexpr int kInteriorRight = 65;

constexpr std::size_t kTitleWidth = 24;

void writeAt(TextConsole& console, int column, int row, std::string_view text) {
    console.moveCursor(column, row);
    console.write(text);
}

std::string boxRow(char left, char fill, char right, std::size_t inner) {
    return std::string{left} + std::string(inner, fill) + right;
}

/// The line with the handed-in text in place of its "%s".
std::string substitute(std::string_view line, std::string_view text) {
    const auto place = line.find("%s");
    if (place == std::string_view::npos)
        return std::string{line};
    std::string out{line.substr(0, place)};
    out += text;
    out += line.substr(place + 2);
    return out;
}

} // namespace

void TextScreen::showMessage(MessageCode code, std::string_view text) {
    console_.setTextColor(kBlack);
    console_.setBackground(kLightCyan);
    if (messageSaved == 1) {
        console_.restoreRect(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, messageBuffer_);
    } else {
        writeAt(console_, kBoxLeft, 11, boxRow('\xC9', '\xCD', '\xBB', 38));
        for (int row = 12; row <= 14; ++row)
            writeAt(console_, kBoxLeft, row, boxRow('\xBA', ' ', '\xBA', 38));
        writeAt(console_, kBoxLeft, 15, boxRow('\xC8', '\xCD', '\xBC', 38));
        console_.saveRect(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, messageBuffer_);
        messageSaved = 1;
    }
    for (const auto& line : messageLines(code)) {
        console_.setTextColor(line.colour);
        std::string shown = substitute(line.text, text);
        // A handed-in name longer than the box allows must not break its frame.
        if (line.text.find("%s") != std::string_view::npos) {
            const auto room = static_cast<std::size_t>(kInteriorRight - line.column + 1);
            if (shown.size() > room)
                shown.resize(room);
        }
        writeAt(console_, line.column, line.row, shown);
    }
}

std::string TextScreen::inputPrompt(std::uint8_t maxLength, int column, int row,
                                    std::string_view title) {
    console_.setCursorShape(CursorShape::Underline);
    console_.setTextColor(kYellow);
    console_.setBackground(kRed);
    writeAt(console_, column, row, std::string{"\xC9\xCD["} + std::string(24, ' ') + "]\xCD\xBB");
    writeAt(console_, column, row + 1, boxRow('\xBA', ' ', '\xBA', 28));
    writeAt(console_, column, row + 2,
            std::string{"\xBA"} + std::string(8, ' ') + std::string(13, '_') + std::string(7, ' ') +
                "\xBA");
    writeAt(console_, column, row + 3, boxRow('\xC8', '\xCD', '\xBC', 28));

    console_.setTextColor(kWhite);
    writeAt(console_, column + 3, row, title.substr(0, std::min(title.size(), kTitleWidth)));
    console_.moveCursor(column + 9, row + 2);

    inputLine_.fill(0);
    inputLine_[0] = maxLength;
    console_.readLine(inputLine_);
    console_.setCursorShape(CursorShape::Hidden);
    return std::string{reinterpret_cast<const char*>(&inputLine_[2]), inputLine_[1]};
}

} // namespace pixva
