// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the text screen's cells back in tests: one reader for every fixture.

#include "platform/text_console.hpp"

#include <string>

namespace pixva::test {

/// Columns `first` to `last` of a row of cells (CP437); columns past the screen are left out.
std::string gridRow(const CellGrid& cells, int row, int first = 1, int last = kScreenColumns);
/// The characters of one screen row (CP437), columns `first` to `last`.
std::string rowText(const TextConsole& console, int row, int first = 1, int last = kScreenColumns);
/// `length` cells from (column, row) as UTF-8, for readable failures.
std::string screenText(const TextConsole& console, int column, int row, int length);
/// The text without its trailing blanks.
std::string trimRight(std::string text);

} // namespace pixva::test
