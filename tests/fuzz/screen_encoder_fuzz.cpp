// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the screen encoder's output, played on a terminal emulator, shows every
// cell where the grid has it. Two grids from the input: the first drawn whole, the second as
// the difference, on a terminal of the screen's size, larger (the screen centred) or one row
// short. Checked on the cells that hold printable ASCII, which every glyph table draws as
// itself; a control byte that moved the cursor would shift them.

#include "platform/terminal/screen_encoder.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <vterm.h>

using namespace pixva;
using namespace pixva::fuzz;

namespace {
CellGrid gridFrom(const std::uint8_t* data, std::size_t size) {
    CellGrid grid{};
    for (std::size_t i = 0; i < grid.size() && size > 0; ++i) {
        grid[i].character = data[(2 * i) % size];
        grid[i].attribute = data[(2 * i + 1) % size];
    }
    return grid;
}

/// A terminal's size, and whether one a row short keeps the screen's top row.
struct Place {
    int columns, rows;
    bool keepTopRow;
};
constexpr Place kPlaces[] = {{80, 25, false}, {100, 30, false}, {81, 26, false}, {80, 24, false},
                             {80, 24, true},  {133, 41, false}, {90, 24, true},  {80, 25, true}};

void checkShown(VTerm* vt, const CellGrid& grid, const ScreenEncoder& encoder, const Place& place) {
    VTermScreen* screen = vterm_obtain_screen(vt);
    for (int row = 0; row < place.rows; ++row) {
        for (int column = 0; column < place.columns; ++column) {
            const auto [screenColumn, screenRow] = encoder.screenCell(column + 1, row + 1);
            if (screenColumn > kScreenColumns)
                continue; // outside the screen
            const std::uint8_t c =
                grid[(screenRow - 1) * kScreenColumns + screenColumn - 1].character;
            if (c <= 0x20 || c >= 0x7F)
                continue;
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
            require(cell.chars[0] == c, "an ASCII cell shows its character in its place");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    TerminalDescription terminal;
    terminal.codeset = (data[0] & 1) ? "UTF-8" : (data[0] & 0x80) ? "ISO-8859-1" : "ANSI_X3.4-1968";
    const Place& place = kPlaces[(data[0] >> 4) & 7];
    terminal.colorTerm = (data[0] & 2) ? "truecolor" : "";
    terminal.brightColours = data[0] & 4;
    if (data[0] & 8) {
        terminal.enterLineDrawing = "\x1b(0";
        terminal.leaveLineDrawing = "\x1b(B";
    }
    const std::size_t half = (size - 1) / 2;
    const CellGrid first = gridFrom(data + 1, half);
    const CellGrid second = gridFrom(data + 1 + half, size - 1 - half);

    VTerm* vt = vterm_new(place.rows, place.columns);
    vterm_set_utf8(vt, terminal.utf8() ? 1 : 0);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    ScreenEncoder encoder(terminal);
    encoder.setKeepTopRow(place.keepTopRow);
    encoder.setTerminalSize(place.columns, place.rows);
    for (const CellGrid* grid : {&first, &second}) {
        const std::string out = encoder.update(*grid, 1, 1, CursorShape::Hidden);
        vterm_input_write(vt, out.data(), out.size());
        checkShown(vt, *grid, encoder, place);
    }
    vterm_free(vt);
    return 0;
}
