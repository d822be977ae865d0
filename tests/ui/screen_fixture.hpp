// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A text screen on the scripted console, and readers for its cells.

#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "tests/support/scripted_console_device.hpp"
#include "ui/error_reporter.hpp"
#include "ui/text_screen.hpp"

#include <gtest/gtest.h>
#include <string>

namespace pixva::test {

struct ProgramEnded {
    int status;
};

class ScreenTest : public testing::Test {
  protected:
    ScriptedConsole term;
    TextConsole& console = term.console;
    DirectorySearch search;
    ErrorReporter errors{console, [](int status) { throw ProgramEnded{status}; }};
    TextScreen screen{console, errors, search, term.clock};

    /// `length` characters from (column,row), as UTF-8 for readable failures.
    std::string text(int column, int row, int length) const {
        return screenText(console, column, row, length);
    }
    int attribute(int column, int row) const { return console.cell(column, row).attribute; }
    /// True when every cell of the span has the attribute.
    bool spanHas(int column, int row, int length, int attr) const {
        for (int c = column; c < column + length; ++c)
            if (attribute(c, row) != attr)
                return false;
        return true;
    }
};

/// Attributes: background << 4 | foreground.
constexpr int attr(int foreground, int background) {
    return background << 4 | foreground;
}

} // namespace pixva::test
