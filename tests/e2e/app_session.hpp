// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The interactive program started in a fresh folder, with what the scenarios look for on its
// main screen.

#include "tests/support/pty_terminal.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/temp_dir.hpp"

#include <memory>
#include <string>
#include <vector>

namespace pixva::test {

inline constexpr CellColours kFocusColours{4, 7};  // red number on light grey
inline constexpr CellColours kRowColours{15, 0};   // white number on black
inline constexpr CellColours kPressedLabel{15, 2}; // white on green

class AppSession;

/// GAME.RES in the session's folder with `count` images of 2 x 2 named IMG0, IMG1, ...
void writeResource(const AppSession& s, std::size_t count);

class AppSession {
  public:
    /// Starts pixva in `dir` (a fresh one when empty); the printer writes to a file there.
    void start(std::vector<std::string> arguments = {}, int columns = PtyTerminal::kColumns,
               int rows = PtyTerminal::kRows);
    PtyTerminal& term() { return *term_; }
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

    /// The prologue of most scenarios: GAME.RES with `images` images (none: no file and no
    /// argument), the program started on it, and its main screen drawn.
    [[nodiscard]] bool startOnMainScreen(std::size_t images = 0);
    /// The main screen with its first list page drawn (focus bar on some row).
    bool waitForMainScreen();
    /// The screen row whose list row carries the focus bar; 0 when none does.
    int focusedScreenRow() const;
    /// Pumps until the focus bar stands on `screenRow`.
    bool waitForFocusRow(int screenRow);
    /// Text of list row `screenRow`, columns 3-29, trailing blanks removed.
    std::string listRow(int screenRow) const;
    /// Value of a panel field at column 44, trailing blanks removed.
    std::string panelValue(int row) const;
    bool messageBoxShows(const std::string& text) const;
    /// Pumps until the input box titled `title` stands.
    bool waitForPrompt(const std::string& title);
    /// Alt+X, and the exit status.
    std::optional<int> quit();

  private:
    TempDir dir_;
    std::unique_ptr<PtyTerminal> term_;
};

} // namespace pixva::test
