// SPDX-License-Identifier: GPL-3.0-or-later
// The variable contents of the main screen: list rows, info panel values and option marks.
#include "ui/console_writing.hpp"
#include "ui/menu_table.hpp"
#include "ui/screen_colours.hpp"
#include "ui/text_screen.hpp"

#include <algorithm>
#include <string>

namespace pixva {

namespace {

using namespace colour;

using layout::kValueColumn;

constexpr auto kFieldWidth = static_cast<std::size_t>(layout::kValueLastColumn - kValueColumn + 1);

/// A value in the current colours after `blanks` blanks in them, and the rest of the field
/// blank as the clean screen has it, so that nothing of a longer value stays behind.
void writeValue(TextConsole& console, int row, std::size_t blanks, std::string_view value) {
    if (blanks > 0)
        writeAt(console, kValueColumn, row, std::string(blanks, ' '));
    writeAt(console, kValueColumn, row, value);
    const std::size_t used = std::max(blanks, value.size());
    if (used >= kFieldWidth)
        return;
    const std::uint8_t attribute = console.attribute();
    console.setTextColor(kBlack);
    console.setBackground(kBlack);
    writeAt(console, kValueColumn + static_cast<int>(used), row,
            std::string(kFieldWidth - used, ' '));
    console.setTextColor(attribute & 0x0F);
    console.setBackground(static_cast<std::uint8_t>(attribute >> 4));
}

std::string signedText(std::uint16_t field) {
    return std::to_string(static_cast<std::int16_t>(field));
}

} // namespace

void TextScreen::writeListRow(std::uint16_t number, std::string_view name, std::uint32_t offset,
                              int row, bool focused) {
    console_.setTextColor(focused ? kRed : kWhite);
    console_.setBackground(focused ? kLightGrey : kBlack);
    constexpr int kFirst = layout::kListFirstColumn;
    writeAt(console_, kFirst, row, std::string(layout::kListLastColumn - kFirst + 1, ' '));
    writeAt(console_, kFirst, row, std::to_string(number));
    console_.setTextColor(focused ? kBlue : kLightGrey);
    writeAt(console_, 8, row, name);
    writeAt(console_, 21, row, std::to_string(offset));
}

namespace {
// A name longer than the value field (a path given on the command line) shows its end, so it
// never runs over the frame.
std::string fittedName(std::string_view name) {
    if (name.size() <= kFieldWidth)
        return std::string(name);
    return ".." + std::string(name.substr(name.size() - (kFieldWidth - 2)));
}
} // namespace

void TextScreen::showResourceInfo(std::string_view name, std::string_view identification,
                                  std::uint16_t count) {
    console_.setTextColor(kYellow);
    console_.setBackground(kBlack);
    writeValue(console_, 3, 0, fittedName(name));
    writeValue(console_, 4, 0, identification);
    writeValue(console_, 5, 0, std::to_string(count));
    std::uint64_t size = 0;
    if (!name.empty()) {
        const auto found = search_.find(name);
        if (!found.empty())
            size = found.front().size;
    }
    writeValue(console_, 6, 0, std::to_string(size) + " Bytes");
}

void TextScreen::showImageInfo(ImageHeader header) {
    console_.setTextColor(kLightCyan);
    console_.setBackground(kBlack);
    const std::uint32_t blockSize = header.pixelCount == 0 ? 0 : header.pixelCount + 26;
    writeValue(console_, 10, 0, signedText(header.paletteNumber));
    writeValue(console_, 11, 7, std::to_string(header.pixelCount));
    writeValue(console_, 12, 4, signedText(header.width));
    writeValue(console_, 13, 4, signedText(header.height));
    writeValue(console_, 14, 3, signedText(header.centerX));
    writeValue(console_, 15, 3, signedText(header.centerY));
    writeValue(console_, 16, 15, std::to_string(blockSize) + " Bytes");
}

void TextScreen::showOptions(std::uint8_t hiRes, std::uint8_t log, std::uint8_t sort) {
    console_.setTextColor(kBlack);
    console_.setBackground(kLightGrey);
    constexpr int kColumn = layout::kOptionMarkColumn;
    writeAt(console_, kColumn, menuItem(CmdHiRes).row, hiRes == 1 ? "X" : " ");
    writeAt(console_, kColumn, menuItem(CmdLog).row, log == 1 ? "X" : " ");
    writeAt(console_, kColumn, menuItem(CmdSort).row, sort == 1 ? "X" : " ");
}

} // namespace pixva
