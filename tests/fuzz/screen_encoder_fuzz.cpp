// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the screen encoder's output, played on a terminal emulator, shows every
// cell where the grid has it. Two grids from the input: the first drawn whole, the second as
// the difference. Checked on the cells that hold printable ASCII, which every glyph table
// draws as itself; a control byte that moved the cursor would shift them.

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

void checkShown(VTerm* vt, const CellGrid& grid) {
    VTermScreen* screen = vterm_obtain_screen(vt);
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const std::uint8_t c = grid[row * kScreenColumns + column].character;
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
    terminal.codeset = (data[0] & 1) ? "UTF-8" : "ANSI_X3.4-1968";
    terminal.colorTerm = (data[0] & 2) ? "truecolor" : "";
    terminal.brightColours = data[0] & 4;
    if (data[0] & 8) {
        terminal.enterLineDrawing = "\x1b(0";
        terminal.leaveLineDrawing = "\x1b(B";
    }
    const std::size_t half = (size - 1) / 2;
    const CellGrid first = gridFrom(data + 1, half);
    const CellGrid second = gridFrom(data + 1 + half, size - 1 - half);

    VTerm* vt = vterm_new(kScreenRows, kScreenColumns);
    vterm_set_utf8(vt, terminal.utf8() ? 1 : 0);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    ScreenEncoder encoder(terminal);
    for (const CellGrid* grid : {&first, &second}) {
        const std::string out = encoder.update(*grid, 1, 1, CursorShape::Hidden);
        vterm_input_write(vt, out.data(), out.size());
        checkShown(vt, *grid);
    }
    vterm_free(vt);
    return 0;
}
