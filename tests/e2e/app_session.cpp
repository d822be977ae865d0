// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/app_session.hpp"

#include "tests/support/resource_fixture.hpp"

namespace pixva::test {

// Runs the program in a pseudo-terminal inside the session's own folder and finds its state by
// reading fixed screen positions. start() creates the terminal, so it has to come before every
// call that reads the screen or sends a key. The wait functions repeat the same checks that the
// plain readers make once. Positions are those of the 25-row screen.
void AppSession::start(std::vector<std::string> arguments, int columns, int rows) {
    term_ = std::make_unique<PtyTerminal>(
        PtyTerminal::pixvaPath(), std::move(arguments), dir_.path(),
        PtyTerminal::Environment{{"PIXVA_PRINTER", dir_.file("printer.out")},
                                 {"PIXVA_GRAPHICS", "256"}},
        columns, rows);
}

bool AppSession::startOnMainScreen(std::size_t images) {
    if (images == 0) {
        start();
    } else {
        writeResource(*this, images);
        start({"GAME.RES"});
    }
    return waitForMainScreen();
}

int AppSession::focusedScreenRow() const {
    // The list fills screen rows 3 to 23, so 0 can stand for no focus bar.
    for (int row = 3; row <= 23; ++row)
        if (term_->spanHasColours(3, row, 3, kFocusColours))
            return row;
    return 0;
}

bool AppSession::waitForMainScreen() {
    // Bottom label, F1 label and focus bar must all be there, so a half-drawn screen does not
    // pass.
    return term_->waitFor([&] {
        return term_->text(1, 25, 16) == " Beenden: ALT+X " &&
               term_->text(65, 2, 15) == "F1 - Hilfe     " && focusedScreenRow() != 0;
    });
}

bool AppSession::waitForFocusRow(int screenRow) {
    return term_->waitFor([&] { return focusedScreenRow() == screenRow; });
}

std::string AppSession::listRow(int screenRow) const {
    return trimRight(term_->text(3, screenRow, 27));
}

std::string AppSession::panelValue(int row) const {
    return trimRight(term_->text(44, row, 20));
}

bool AppSession::messageBoxShows(const std::string& text) const {
    // One look without waiting; the text must stand whole within a single row.
    for (int row = 12; row <= 14; ++row)
        if (term_->text(28, row, 38).find(text) != std::string::npos)
            return true;
    return false;
}

bool AppSession::waitForPrompt(const std::string& title) {
    return term_->waitFor([&] { return term_->text(36, 18, 24).starts_with(title); });
}

std::optional<int> AppSession::quit() {
    term_->sendKey(Key::AltX);
    return term_->waitForExit();
}

void writeResource(const AppSession& s, std::size_t count) {
    numberedImages(count).write(s.file("GAME.RES"));
}

} // namespace pixva::test
