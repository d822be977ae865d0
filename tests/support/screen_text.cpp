// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/screen_text.hpp"

#include "platform/cp437.hpp"

#include <algorithm>

namespace pixva::test {

// Turns the screen's flat, row-major cells back into strings; the console readers go through
// gridRow with the console's current cells. Rows and columns count from 1, so column 3 of row 2 is
// index kScreenColumns + 2. Columns are clamped to the screen, while the row has to be a valid one
// already.
std::string gridRow(const CellGrid& cells, int row, int first, int last) {
    std::string text;
    for (int column = std::max(first, 1); column <= std::min(last, kScreenColumns); ++column)
        text.push_back(static_cast<char>(
            cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)].character));
    return text;
}

std::string rowText(const TextConsole& console, int row, int first, int last) {
    return gridRow(console.cells(), row, first, last);
}

std::string screenText(const TextConsole& console, int column, int row, int length) {
    // `last` is inclusive: column 5 with length 3 reads columns 5 to 7.
    return cp437ToUtf8(gridRow(console.cells(), row, column, column + length - 1));
}

std::string trimRight(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace pixva::test
