// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The composition root of the interactive program.

namespace pixva {

/// Builds the program's objects on the terminal, runs it and gives the terminal back; 0 after a
/// normal end, 1 when standard input or output is no terminal.
int runProgram(int argc, char** argv);

} // namespace pixva
