// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the pending command to its end, then brings the list, the panels and the options up to
// date and clears the command.

#include "app/app_state.hpp"
#include "app/directory_list.hpp"
#include "resource/directory.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pixva {

struct MenuItem;
class BitmapList;
class AnimationDisplay;
class ImageDisplay;
enum class ShowResult : std::uint8_t;
class Printer;
class TextConsole;
class TextScreen;

class Dispatcher {
  public:
    Dispatcher(AppState& state, TextScreen& screen, const BitmapList& bitmaps,
               ImageDisplay& display, AnimationDisplay& animations, Printer& printer);

    /// Runs the command in state.command (none for 0 and 14-19), draws the list and sets the
    /// command back to 0.
    void dispatch();

    DirectoryList& list() { return list_; }

  private:
    /// The command's label in the pressed colours, over the main screen's.
    void writePressedLabel(const MenuItem& item);
    std::string prompt(std::uint8_t capacity, std::string_view title);
    /// The opening of F2 and F3: the label lit, the directory emptied, the name asked for.
    /// The name typed; nullopt when Esc cancelled, with the directory as it was before.
    std::optional<std::string> askResourceName(const MenuItem& item, std::string_view title);
    void restoreMainScreen();
    void pause(std::uint16_t milliseconds);

    void help();
    void newResource();
    void loadResource();
    void search();
    void palette();
    void print();
    void exportImages();
    void writeHeader();
    void showFocusedImage();
    void toggleHiRes();
    void toggle(std::uint8_t& option);
    void showClickedRow();
    /// Plays the animation group of the focused row; a row of none is refused with a beep.
    void playFocusedAnimation();
    /// Says over the main screen that the held resource is gone or changed; false when it is not.
    bool reportedUnshowable();
    /// What a picture's display ended with, said as Enter says it; a click waits for no key.
    void reportShowResult(ShowResult result, bool clicked);
    /// Shows the image of `row` and says what kept it from being shown; a click on a row says
    /// nothing when its image cannot be drawn.
    void showImage(const NameRow& row, bool clicked);
    /// The message box of a resource no longer on the disk as it was loaded.
    void reportChanged();
    /// The message box of a resource whose lock another program holds.
    void reportBusy();
    /// Prints the report of all rows, or of the marked ones, and says how it went.
    bool printReport(const MarkSet* marked);
    /// Rows below the image count that are marked or focused, in ascending order.
    template <typename Action> void forFocusedAndMarked(Action action);

    AppState& state_;
    TextScreen& screen_;
    TextConsole& console_;
    const BitmapList& bitmaps_;
    ImageDisplay& display_;
    AnimationDisplay& animations_;
    Printer& printer_;
    DirectoryList list_;
};

} // namespace pixva
