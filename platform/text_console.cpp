// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_console.hpp"

#include "platform/pc_keys.hpp"

#include <algorithm>

namespace pixva {

namespace {

constexpr std::uint8_t kNormalAttribute = 0x07; // light grey on black
constexpr std::uint8_t kEnter = keys::characterOf(keys::Enter);
constexpr std::uint8_t kBackspace = keys::characterOf(keys::Backspace);
constexpr std::uint8_t kLeftArrowScan = keys::scanOf(keys::Left);
constexpr std::uint8_t kEscape = keys::characterOf(keys::Escape);
constexpr std::uint8_t kDelete = 0x7F;
// Presses kept for later passes, as many as the BIOS keyboard buffer holds keys; more are lost.
constexpr std::size_t kKeptPressLimit = 15;

bool insideScreen(int column, int row) {
    return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

} // namespace

TextConsole::TextConsole(ConsoleDevice& device, Timer& timer, Speaker& speaker)
    : device_(device), timer_(timer), speaker_(speaker) {}

void TextConsole::setTextMode3() {
    attribute_ = kNormalAttribute;
    if (!textMode_) {
        // Back from a picture: the terminal no longer shows our cells.
        textMode_ = true;
        clearScreen();
        device_.invalidate();
    }
}

void TextConsole::reinitialise() {
    attribute_ = kNormalAttribute;
}

void TextConsole::enterGraphicsMode() {
    textMode_ = false;
}

void TextConsole::setTextColor(std::uint8_t colour) {
    attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF0) | (colour & 0x0F));
}

void TextConsole::setBackground(std::uint8_t colour) {
    // The top bit is a bright background (the VGA with blinking switched off), as light cyan
    // boxes need.
    attribute_ = static_cast<std::uint8_t>((attribute_ & 0x0F) | ((colour & 0x0F) << 4));
}

void TextConsole::clearScreen() {
    cells_.fill(Cell{' ', attribute_});
    column_ = 1;
    row_ = 1;
}

void TextConsole::moveCursor(int column, int row) {
    column_ = std::clamp(column, 1, kScreenColumns);
    row_ = std::clamp(row, 1, kScreenRows);
}

Cell& TextConsole::at(int column, int row) {
    return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

const Cell& TextConsole::cell(int column, int row) const {
    column = std::clamp(column, 1, kScreenColumns);
    row = std::clamp(row, 1, kScreenRows);
    return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

void TextConsole::lineFeed() {
    if (row_ < kScreenRows) {
        ++row_;
        return;
    }
    // Below the last row the screen scrolls up, as a text console does.
    std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kScreenColumns, cells_.end(), Cell{' ', attribute_});
}

void TextConsole::write(std::string_view cp437) {
    for (char c : cp437) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == '\n') {
            lineFeed();
            continue;
        }
        if (byte == '\r') {
            column_ = 1;
            continue;
        }
        putGlyph(byte);
    }
}

void TextConsole::writeGlyphs(std::string_view cp437) {
    for (char c : cp437)
        putGlyph(static_cast<std::uint8_t>(c));
}

void TextConsole::putGlyph(std::uint8_t byte) {
    // The wrap is deferred until a character needs the next cell, so writing the last column
    // of the last row does not scroll the screen.
    if (column_ > kScreenColumns) {
        column_ = 1;
        lineFeed();
    }
    at(column_, row_) = Cell{byte, attribute_};
    ++column_;
}

void TextConsole::setCursorShape(CursorShape shape) {
    shape_ = shape;
}

void TextConsole::saveRect(int left, int top, int right, int bottom,
                           std::span<std::uint8_t> out) const {
    std::size_t index = 0;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (index + 2 > out.size())
                return;
            const Cell blank{};
            const Cell& source = insideScreen(column, row) ? cell(column, row) : blank;
            out[index++] = source.character;
            out[index++] = source.attribute;
        }
    }
}

void TextConsole::restoreRect(int left, int top, int right, int bottom,
                              std::span<const std::uint8_t> in) {
    std::size_t index = 0;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (index + 2 > in.size())
                return;
            const Cell saved{in[index], in[index + 1]};
            index += 2;
            if (insideScreen(column, row))
                at(column, row) = saved;
        }
    }
}

bool TextConsole::readLine(std::span<std::uint8_t> line) {
    if (line.size() < 3) {
        if (line.size() >= 2)
            line[1] = 0;
        return true;
    }
    // Room for the text and its terminating zero after the two count bytes.
    const std::size_t room = line.size() - 3;
    const std::size_t capacity = line[0] == 0 ? 0 : std::size_t{line[0]} - 1;
    const std::size_t limit = std::min(capacity, room);
    std::size_t count = 0;
    bool entered = true;
    for (;;) {
        const std::uint16_t key = readKey();
        const auto character = static_cast<std::uint8_t>(key & 0xFF);
        const auto scan = static_cast<std::uint8_t>(key >> 8);
        if (character == kEnter)
            break;
        if (character == kEscape) {
            count = 0; // cancelled: the answer of an empty line
            entered = false;
            break;
        }
        const bool erase = character == kBackspace || (character == 0 && scan == kLeftArrowScan);
        if (erase) {
            if (count > 0) {
                --count;
                moveCursor(column_ - 1, row_);
                write(" ");
                moveCursor(column_ - 1, row_);
            }
            continue;
        }
        // Other extended keys; Tab and the other control characters have no place in a name
        // or an answer.
        if (character < 0x20 || character == kDelete)
            continue;
        if (count < limit) {
            line[2 + count] = character;
            ++count;
            putGlyph(character);
        }
    }
    line[2 + count] = 0;
    line[1] = static_cast<std::uint8_t>(count);
    return entered;
}

void TextConsole::waitKey() {
    (void)readKey();
}

void TextConsole::waitKeyOrClick() {
    const std::uint32_t before = pressCount_;
    while (keys_.empty() && pressCount_ == before)
        takeWaitingInput(-1, false);
    if (!keys_.empty()) {
        keys_.pop_front();
        return;
    }
    keptPresses_.clear();
    swallowHeld_ = true;
}

bool TextConsole::waitKeyOrClick(int timeoutMs) {
    const std::uint32_t before = pressCount_;
    if (keys_.empty())
        takeWaitingInput(timeoutMs, false);
    if (!keys_.empty()) {
        keys_.pop_front();
        return true;
    }
    if (pressCount_ == before)
        return false;
    keptPresses_.clear();
    swallowHeld_ = true;
    return true;
}

std::uint16_t TextConsole::peekKey() {
    takeWaitingInput(0);
    if (keys_.empty())
        return 0;
    return keys_.front() == 0 ? 0xFFFF : keys_.front();
}

bool TextConsole::keyAvailable() {
    takeWaitingInput(0);
    return !keys_.empty();
}

std::uint16_t TextConsole::readKey() {
    while (keys_.empty())
        takeWaitingInput(-1, false);
    const std::uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void TextConsole::pause(std::uint16_t milliseconds) {
    present();
    timer_.sleepMilliseconds(milliseconds);
}

void TextConsole::toneOn(std::uint16_t hertz) {
    speaker_.toneOn(hertz);
}

void TextConsole::toneOff() {
    speaker_.toneOff();
}

MouseState TextConsole::mouse() {
    takeWaitingInput(0);
    if (keptPresses_.empty())
        return mouse_;
    const MouseState& press = keptPresses_.front();
    return {press.column, press.row, static_cast<std::uint16_t>(mouse_.buttons | press.buttons)};
}

std::uint16_t TextConsole::takeMouseButtons() {
    if (swallowHeld_ && keptPresses_.empty() && mouse_.buttons != 0)
        return 0; // still the press that ended a wait
    swallowHeld_ = false;
    if (keptPresses_.empty())
        return mouse_.buttons;
    const auto buttons = static_cast<std::uint16_t>(mouse_.buttons | keptPresses_.front().buttons);
    keptPresses_.pop_front();
    ++pressCount_;
    return buttons;
}

bool TextConsole::enableMouse(bool on) {
    return device_.enableMouse(on);
}

void TextConsole::waitForInput(int timeoutMs) {
    if (!keys_.empty() || !keptPresses_.empty()) {
        present();
        return;
    }
    takeWaitingInput(timeoutMs);
}

void TextConsole::present() {
    // While a picture owns the terminal the text cells stay in memory only.
    if (!textMode_)
        return;
    device_.present(cells_, std::min(column_, kScreenColumns), row_, shape_);
}

void TextConsole::waitUntilShown() {
    present();
    while (!device_.showsScreen()) {
        device_.poll(-1, keys_, mouse_);
        present();
    }
}

void TextConsole::takeWaitingInput(int timeoutMs, bool keepPresses) {
    present();
    const std::uint16_t before = mouse_.buttons;
    device_.poll(timeoutMs, keys_, mouse_);
    const auto pressed = static_cast<std::uint16_t>(mouse_.buttons & ~before);
    if (pressed == 0)
        return;
    // Each press not yet taken keeps its place, so that column, row and buttons read one after
    // the other describe the same click, and a click that follows waits for the next sample.
    if (keepPresses && keptPresses_.size() < kKeptPressLimit)
        keptPresses_.push_back({mouse_.column, mouse_.row, pressed});
    else if (!keepPresses)
        ++pressCount_;
}

} // namespace pixva
