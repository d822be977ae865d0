// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dispatcher.hpp"

#include "app/command_code.hpp"
#include "platform/printer.hpp"
#include "resource/animation_group.hpp"
#include "resource/bitmap_export.hpp"
#include "resource/builder.hpp"
#include "resource/palette_assignment.hpp"
#include "resource/progress.hpp"
#include "resource/report.hpp"
#include "ui/screen_colours.hpp"
#include "ui/text_screen.hpp"
#include "viewer/animation_player.hpp"
#include "viewer/image_display.hpp"

#include <algorithm>

namespace pixva {

namespace {

constexpr int kPromptColumn = 33;
constexpr int kPromptRow = 18;
constexpr std::uint8_t kResourceNameInput = 13; // characters the prompt for a resource name takes
// One above the highest palette number, so that the range test in palette() refuses it.
constexpr std::uint8_t kNoPalette = 10;
constexpr std::uint16_t kPaletteCopiedPause = 300;
constexpr std::uint16_t kPrintedPause = 200;
constexpr std::uint16_t kChangedPause = 1000;

/// A build's stages as the message box shows them.
class ScreenProgress final : public Progress {
  public:
    explicit ScreenProgress(TextScreen& screen) : screen_(screen) {}
    // Called while build() runs in newResource, so each stage replaces the message before it
    // without a pause of its own.
    void stage(Stage stage, std::string_view fileName) override {
        switch (stage) {
        case Stage::Sorting:
            return screen_.showMessage(MessageCode::Sorting, fileName);
        case Stage::Checking:
            return screen_.showMessage(MessageCode::Checking, fileName);
        case Stage::ReadingHeader:
            return screen_.showMessage(MessageCode::ReadingHeader, fileName);
        case Stage::ReadingImages:
            return screen_.showMessage(MessageCode::ReadingImages, fileName);
        }
    }

  private:
    TextScreen& screen_;
};

} // namespace

// Everything passed in is held by reference and must outlive the dispatcher. The list works on the
// same state and screen, so a change made by a command shows in the next drawList.
Dispatcher::Dispatcher(AppState& state, TextScreen& screen, const BitmapList& bitmaps,
                       ImageDisplay& display, AnimationDisplay& animations, Printer& printer)
    : state_(state), screen_(screen), console_(screen.console()), bitmaps_(bitmaps),
      display_(display), animations_(animations), printer_(printer), list_(state, screen) {}

void Dispatcher::dispatch() {
    // Set before the switch because writePressedLabel chooses no colours itself and writes in
    // whatever is current.
    console_.setTextColor(colour::kWhite);
    console_.setBackground(colour::kGreen);
    switch (state_.command) {
    case CmdHelp:
        help();
        break;
    case CmdNew:
        newResource();
        break;
    case CmdLoad:
        loadResource();
        break;
    case CmdSearch:
        search();
        break;
    case CmdPalette:
        palette();
        break;
    case CmdPrint:
        print();
        break;
    case CmdExport:
        exportImages();
        break;
    case CmdHeader:
        writeHeader();
        break;
    case CmdShow:
        showFocusedImage();
        break;
    case CmdHiRes:
        toggleHiRes();
        break;
    case CmdLog:
        toggle(state_.options.logFile);
        break;
    case CmdSort:
        toggle(state_.options.sortByName);
        break;
    case CmdPageUp:
    case CmdPageDown:
    case CmdFirstPage:
    case CmdLastPage:
        // Paging brings other rows onto the screen, so the saved page is of no use and drawList
        // has to write the rows anew.
        screen_.listSaved = 0;
        if (applyNavigation(state_, state_.command) == ListEffect::RestoreMainScreen)
            restoreMainScreen();
        break;
    case CmdMark:
    case CmdFocusUp:
    case CmdFocusDown:
        // The page stays the same here, so the saved rows can be put back and only the marks and
        // the highlight are drawn again.
        screen_.listSaved = 1;
        applyNavigation(state_, state_.command);
        break;
    case CmdShowRow:
        showClickedRow();
        break;
    case CmdAnimation:
        playFocusedAnimation();
        break;
    default:
        break;
    }
    // Reached after refused, cancelled and unknown commands as well, since the handlers only
    // return to the switch. They can therefore leave early without drawing the list themselves.
    list_.drawList();
    state_.command = CmdNone;
}

void Dispatcher::writePressedLabel(const MenuItem& item) {
    console_.moveCursor(layout::kMenuFirstColumn, item.row);
    console_.write(item.pressedLabel);
}

std::string Dispatcher::prompt(std::uint8_t capacity, std::string_view title) {
    return screen_.inputPrompt(capacity, kPromptColumn, kPromptRow, title);
}

void Dispatcher::restoreMainScreen() {
    screen_.drawMainScreen();
}

void Dispatcher::pause(std::uint16_t milliseconds) {
    console_.pause(milliseconds);
}

// A row that is both marked and focused is visited once. With 3 images, marks on rows 0 and 5 and
// the focus on 2, the action runs for 0 and 2. Marks and focus are read while the loop runs, so
// callers clear the marks only afterwards.
template <typename Action> void Dispatcher::forFocusedAndMarked(Action action) {
    // The count comes from a file; the loop never leaves the directory.
    const std::uint16_t count = std::min<std::uint16_t>(state_.archive.imageCount,
                                                        static_cast<std::uint16_t>(kDirectoryRows));
    for (std::uint16_t row = 0; row < count; ++row) {
        if (state_.marks[row] == 1 || row == state_.focusIndex)
            action(row);
    }
}

void Dispatcher::help() {
    writePressedLabel(menuItem(CmdHelp));
    screen_.showHelp();
    restoreMainScreen();
}

std::optional<std::string> Dispatcher::askResourceName(const MenuItem& item,
                                                       std::string_view title) {
    screen_.listSaved = 0;
    writePressedLabel(item);
    // Empties the directory before the prompt but leaves the palettes in the archive, where
    // newResource picks them up for the build. The old content lives on only in this view until
    // the answer is known.
    AppState::DirectoryView before = state_.takeDirectory();
    std::optional<std::string> name =
        screen_.inputPromptUnlessCancelled(kResourceNameInput, kPromptColumn, kPromptRow, title);
    // Only nullopt counts as a cancel. With any name the view is dropped at the end, so a build or
    // load that fails later does not bring the old directory back.
    if (!name)
        state_.restoreDirectory(std::move(before));
    return name;
}

namespace {
constexpr std::uint16_t kFilesLeftOutPause = 1000;
} // namespace

void Dispatcher::newResource() {
    const std::optional<std::string> name =
        askResourceName(menuItem(CmdNew), "  Neue Grafikresource ");
    if (!name)
        return restoreMainScreen();
    state_.resourceName = *name; // kept also when the build fails
    BuildRequest request;
    request.target = *name;
    request.options = state_.options;
    // These are the palettes clearDirectory kept; the rest of the archive is already empty at this
    // point.
    request.palettes = state_.archive.palettes;
    ScreenProgress progress(screen_);
    BuildReport report = build(request, bitmaps_, progress);
    if (report.outcome == BuildOutcome::TargetNotWritable ||
        report.outcome == BuildOutcome::WriteFailed)
        screen_.failureBeep();
    if (report.outcome == BuildOutcome::Busy)
        reportBusy();
    // Taken over whatever the outcome, so the list shows what the report holds. The marks were
    // emptied together with the old directory and do not carry over to new rows.
    state_.archive = std::move(report.archive);
    // Files the build did not take are easily missed: say how many, and where they are named.
    if (report.leftOut() > 0) {
        screen_.showMessage(MessageCode::FilesLeftOut, std::to_string(report.leftOut()));
        // The message needs its time here, as the main screen is drawn over it right after.
        pause(kFilesLeftOutPause);
    }
    restoreMainScreen();
}

void Dispatcher::loadResource() {
    const std::optional<std::string> name =
        askResourceName(menuItem(CmdLoad), " Grafikresource laden ");
    if (!name)
        return restoreMainScreen();
    LoadReport loaded = loadArchive(*name);
    // The fault has to be read before the report is moved into holdLoaded.
    if (loaded.fault == LoadFault::CannotOpen)
        screen_.failureBeep();
    // The name is set only when a resource is held. Otherwise it stays empty, as askResourceName
    // left it, even if the rows of a file without images are listed.
    if (state_.holdLoaded(std::move(loaded))) {
        state_.resourceName = *name;
        screen_.showMessage(MessageCode::Loading, "");
    } else {
        screen_.showMessage(MessageCode::NotLoaded, "");
    }
    pause(400);
    restoreMainScreen();
}

void Dispatcher::search() {
    // The search may turn to another page, so the saved rows must not be put back.
    screen_.listSaved = 0;
    writePressedLabel(menuItem(CmdSearch));
    state_.searchText = prompt(9, "     Bildname suchen");
    // searchName moves the page itself but only returns the focus; both must change together, or
    // the focus could lie off the page. On a miss it returns the old focus and leaves the page
    // alone.
    state_.focusIndex = list_.searchName();
    restoreMainScreen();
}

void Dispatcher::palette() {
    writePressedLabel(menuItem(CmdPalette));
    const std::string number = prompt(2, "  Neue Paletten-Nr.(0-9)");
    // Only the first character counts: "7" gives 7, "12" gives 1, and an empty answer becomes a
    // zero character, which ends as kNoPalette.
    const char first = number.empty() ? '\0' : number.front();
    state_.paletteNumber =
        (first >= '0' && first <= '9') ? static_cast<std::uint8_t>(first - '0') : kNoPalette;
    if (state_.paletteNumber <= 9) {
        const bool copyAnswered = namesEqualFolded(prompt(2, " Palette kopieren(j/n)?"), "j");
        // A resource replaced or changed since it was loaded gets no number at all.
        bool changed = openHeldArchive(state_.archive).fault == AccessFault::Changed;
        bool busy = false;
        forFocusedAndMarked([&](std::uint16_t row) {
            // After a changed or locked resource the remaining rows are passed over. The flags
            // live outside the action, so the message appears once, after the loop, and not for
            // each row.
            if (changed || busy)
                return;
            // Only the focused image can take its bitmap's palette.
            PaletteRequest request;
            request.image = state_.archive.rows[row];
            request.number = state_.paletteNumber;
            request.copyFromBitmap = copyAnswered && row == state_.focusIndex;
            request.limits = sizeLimitsFor(state_.options.hiRes);
            const PaletteReport report = assignPalette(state_.archive, request);
            // Said only once the number is in the file.
            if (report.numberWritten)
                screen_.showMessage(MessageCode::PaletteTaken, nameText(request.image.name));
            // Writing a number alters the file. Its new stamp must be in the archive before the
            // next row is handled, or the program's own write would look like a change from
            // outside. Stamp and palette are taken before the fault is looked at, so what was
            // achieved is kept even if a later step failed.
            if (report.stamp)
                state_.archive.stamp = report.stamp;
            // Keeps the palettes in memory in step with the file; the number is at most 9 here, as
            // tested above.
            if (report.copied)
                state_.archive.palettes[request.number] = *report.copied;
            switch (report.fault) {
            case PaletteFault::None:
                if (report.copied) {
                    screen_.showMessage(MessageCode::PaletteCopied, report.bitmapName);
                    pause(kPaletteCopiedPause);
                }
                break;
            case PaletteFault::NotWritable:
            case PaletteFault::CannotOpen:
                screen_.showMessage(MessageCode::NotLoaded, {});
                break;
            case PaletteFault::NameNotPlain:
            case PaletteFault::BitmapMissing:
                screen_.showMessage(MessageCode::FileNotFound, {});
                break;
            case PaletteFault::WrongBitmap:
                screen_.showMessage(MessageCode::WrongBitmapFormat, {});
                break;
            case PaletteFault::Changed:
                changed = true;
                break;
            case PaletteFault::Busy:
                busy = true;
                break;
            case PaletteFault::InvalidNumber:
            case PaletteFault::Damaged:
            case PaletteFault::WriteFailed:
                break;
            }
        });
        if (changed)
            reportChanged();
        if (busy)
            reportBusy();
        // The marks go even if the run stopped early, but they stay when the palette number was
        // invalid.
        clearMarks(state_);
    } else {
        screen_.showMessage(MessageCode::PaletteInvalid, number);
    }
    pause(400);
    restoreMainScreen();
}

bool Dispatcher::printReport(const MarkSet* marked) {
    screen_.showMessage(MessageCode::Printing, {});
    // The qualifier is needed: inside the class the plain name would find this member function,
    // not the free one that does the printing.
    switch (pixva::printReport(printer_, state_.archive, {marked, state_.resourceName})) {
    case PrintFault::None:
        pause(kPrintedPause);
        return true;
    case PrintFault::Changed:
        reportChanged();
        return false;
    case PrintFault::Busy:
        reportBusy();
        return false;
    case PrintFault::NotReady:
    case PrintFault::Failed:
        break;
    }
    // Only NotReady and Failed get here; the other results have returned with their own message.
    screen_.showMessage(MessageCode::PrinterNotReady, {});
    return false;
}

void Dispatcher::print() {
    writePressedLabel(menuItem(CmdPrint));
    const std::string answer = prompt(2, "(A)lle? / (M)arkierung?");
    // The answer must be the single letter, in either case. Anything else, also an empty answer,
    // prints nothing and leaves the marks.
    if (namesEqualFolded(answer, "a")) {
        printReport(nullptr);
    } else if (namesEqualFolded(answer, "m")) {
        printReport(&state_.marks);
        // Cleared whether or not the printing succeeded, as the result is not looked at.
        clearMarks(state_);
    }
    pause(600);
    restoreMainScreen();
}

void Dispatcher::exportImages() {
    writePressedLabel(menuItem(CmdExport));
    bool changed = false;
    bool busy = false;
    {
        BitmapExporter exporter(state_.archive);
        forFocusedAndMarked([&](std::uint16_t row) {
            // The callback holds its own copy of row, so an outcome delivered after this action
            // has returned still names the right image. The two flags are declared outside the
            // block to outlast the exporter.
            exporter.exportImage(state_.archive.rows[row], [&, row](const ExportOutcome& outcome) {
                // Said only once the file is on the disk under its name.
                if (outcome.result == ExportResult::Written)
                    screen_.showMessage(MessageCode::Exported, outcome.file);
                if (outcome.result == ExportResult::Duplicate)
                    screen_.showMessage(MessageCode::DuplicateName,
                                        nameText(state_.archive.rows[row].name));
                // The flags only ever go from false to true, so a later success does not hide an
                // earlier fault.
                changed = changed || outcome.result == ExportResult::Changed;
                busy = busy || outcome.result == ExportResult::Busy;
            });
        });
        // Must run before the flags are read below, as outcomes still pending are delivered up to
        // this point.
        exporter.finish();
    }
    if (changed)
        reportChanged();
    if (busy)
        reportBusy();
    clearMarks(state_);
    pause(400);
    restoreMainScreen();
}

void Dispatcher::writeHeader() {
    writePressedLabel(menuItem(CmdHeader));
    switch (writeCHeader(state_.archive)) {
    case HeaderFault::None:
        screen_.showMessage(MessageCode::HeaderWritten, "");
        break;
    case HeaderFault::NotWritable:
        screen_.failureBeep(); // the file could not be created
        break;
    case HeaderFault::Changed:
        reportChanged();
        break;
    }
    pause(800);
    restoreMainScreen();
}

// Leaves the box on the screen after the pause; redrawing the main screen is up to the caller. The
// same holds for reportBusy.
void Dispatcher::reportChanged() {
    screen_.showMessage(MessageCode::ArchiveChanged, {});
    pause(kChangedPause);
}

void Dispatcher::reportBusy() {
    screen_.showMessage(MessageCode::ArchiveLocked, {});
    pause(kChangedPause);
}

// Opens the held resource just to learn its fault. Faults other than these two give false and are
// left for the display's own result to tell.
bool Dispatcher::reportedUnshowable() {
    const AccessFault fault = openHeldArchive(state_.archive).fault;
    if (fault == AccessFault::CannotOpen) {
        screen_.showMessage(MessageCode::NotLoaded, "");
        pause(400);
        return true;
    }
    if (fault == AccessFault::Changed) {
        reportChanged();
        return true;
    }
    return false;
}

void Dispatcher::reportShowResult(ShowResult result, bool clicked) {
    switch (result) {
    case ShowResult::Shown:
    // Silent because on the way from Enter reportedUnshowable has already said it; a click says
    // nothing about it.
    case ShowResult::CannotOpen:
        break;
    case ShowResult::EmptyRow:
        screen_.failureBeep();
        break;
    case ShowResult::Changed:
        reportChanged();
        break;
    case ShowResult::Busy:
        reportBusy();
        break;
    case ShowResult::Unreadable:
        if (!clicked) {
            screen_.showMessage(MessageCode::ImageUnreadable, "");
            console_.waitKey();
        }
        break;
    case ShowResult::NoMode:
        if (!clicked) {
            screen_.showMessage(MessageCode::SvgaFailed, "");
            console_.waitKey();
        }
        break;
    }
}

void Dispatcher::showImage(const NameRow& row, bool clicked) {
    // A resource gone or changed since it was loaded is said over the main screen, before the
    // display takes the screen.
    if (!clicked && row.offset != 0 && reportedUnshowable())
        return;
    reportShowResult(display_.showImage(state_.archive, row), clicked);
}

void Dispatcher::showFocusedImage() {
    writePressedLabel(menuItem(CmdShow));
    pause(200);
    // The focus is cut to the last row so that the index stays inside the directory.
    showImage(state_.archive.rows[std::min<std::size_t>(state_.focusIndex, kLastRow)], false);
    restoreMainScreen();
}

void Dispatcher::toggleHiRes() {
    // Any value other than 0 counts as on. The option feeds the next build and the size limits in
    // palette(), and a successful load overwrites it with the resource's own.
    if (state_.options.hiRes == 0) {
        state_.options.hiRes = 1;
    } else {
        state_.options.hiRes = 0;
    }
    pause(200);
}

// Works on the option in place; its box changes on the screen only when dispatch draws the list
// after the pause.
void Dispatcher::toggle(std::uint8_t& option) {
    option = option == 0 ? 1 : 0;
    pause(200);
}

void Dispatcher::showClickedRow() {
    screen_.listSaved = 1;
    state_.focusIndex = clickedRow(state_, state_.pointerRow);
    // Drawn here as well as in dispatch, so that the highlight is on the clicked row during the
    // pause, before the image covers the screen.
    list_.drawList();
    pause(200);
    showImage(state_.archive.rows[state_.focusIndex], true);
    restoreMainScreen();
}

void Dispatcher::playFocusedAnimation() {
    const std::size_t focused = std::min<std::size_t>(state_.focusIndex, kLastRow);
    // A focus on or past the image count has no image: with 12 images, row index 12 is refused.
    // Nothing has been drawn yet, so this return needs no restored screen.
    if (!state_.archive.held() || focused >= state_.archive.imageCount)
        return screen_.failureBeep();
    const AnimationFind found = animationOfRow(state_.archive, focused);
    if (found.fault == AnimationFault::MissingImage) {
        screen_.showMessage(MessageCode::AnimationImageMissing, withoutControlBytes(found.detail));
        console_.waitKey();
        return restoreMainScreen();
    }
    // Other faults, such as a row that belongs to no group, only beep; a missing image alone is
    // named and waits for a key.
    if (found.fault != AnimationFault::None)
        return screen_.failureBeep();
    // The same checks as Enter before the display takes the screen.
    if (!reportedUnshowable()) {
        const PlayReport played =
            animations_.playAnimation(state_.archive, found.group.rows, kDefaultFramesPerSecond);
        // Passing false makes the result count as one from Enter, so an unreadable image or a
        // missing mode is said and waits for a key.
        reportShowResult(played.result, false);
    }
    restoreMainScreen();
}

} // namespace pixva
