// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dispatcher.hpp"

#include "app/command_code.hpp"
#include "resource/bitmap_export.hpp"
#include "resource/resource_store.hpp"
#include "ui/screen_colours.hpp"
#include "ui/text_screen.hpp"
#include "viewer/image_display.hpp"

#include <algorithm>

namespace pixva {

namespace {

constexpr int kPromptColumn = 33;
constexpr int kPromptRow = 18;
constexpr std::uint8_t kResourceNameInput = 13; // characters the prompt for a resource name takes
constexpr std::uint8_t kNoPalette = 10;

} // namespace

Dispatcher::Dispatcher(AppState& state, TextScreen& screen, ResourceStore& store,
                       ImageDisplay& display)
    : state_(state), screen_(screen), console_(screen.console()), store_(store), display_(display),
      list_(state, screen, store) {}

void Dispatcher::dispatch() {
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
        screen_.listSaved = 0;
        if (applyNavigation(state_, state_.command) == ListEffect::RestoreMainScreen)
            restoreMainScreen();
        break;
    case CmdMark:
    case CmdFocusUp:
    case CmdFocusDown:
        screen_.listSaved = 1;
        applyNavigation(state_, state_.command);
        break;
    case CmdShowRow:
        showClickedRow();
        break;
    default:
        break;
    }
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

template <typename Action> void Dispatcher::forFocusedAndMarked(Action action) {
    // The count comes from a file; the loop never leaves the directory.
    const std::uint16_t count =
        std::min<std::uint16_t>(state_.imageCount, static_cast<std::uint16_t>(kDirectoryRows));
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

std::string Dispatcher::askResourceName(const MenuItem& item, std::string_view title) {
    screen_.listSaved = 0;
    writePressedLabel(item);
    state_.clearDirectory(store_.imageHeader);
    return prompt(kResourceNameInput, title);
}

namespace {
constexpr std::uint16_t kFilesLeftOutPause = 1000;
} // namespace

void Dispatcher::newResource() {
    const std::string name = askResourceName(menuItem(CmdNew), "  Neue Grafikresource ");
    state_.resourceName = name; // kept also when the build fails
    state_.imageCount = store_.buildResource(name);
    // Files the build did not take are easily missed: say how many, and where they are named.
    const std::size_t leftOut = store_.lastBuild.refused.size() + store_.lastBuild.pastLimit.size();
    if (leftOut > 0) {
        screen_.showMessage(MessageCode::FilesLeftOut, std::to_string(leftOut));
        pause(kFilesLeftOutPause);
    }
    restoreMainScreen();
}

void Dispatcher::loadResource() {
    const std::string name = askResourceName(menuItem(CmdLoad), " Grafikresource laden ");
    state_.imageCount = store_.loadResource(name);
    if (state_.imageCount != 0) {
        state_.resourceName = name;
        screen_.showMessage(MessageCode::Loading, "");
    } else {
        screen_.showMessage(MessageCode::NotLoaded, "");
    }
    pause(400);
    restoreMainScreen();
}

void Dispatcher::search() {
    screen_.listSaved = 0;
    writePressedLabel(menuItem(CmdSearch));
    state_.searchText = prompt(9, "     Bildname suchen");
    state_.focusIndex = list_.searchName();
    restoreMainScreen();
}

void Dispatcher::palette() {
    writePressedLabel(menuItem(CmdPalette));
    const std::string number = prompt(2, "  Neue Paletten-Nr.(0-9)");
    const char first = number.empty() ? '\0' : number.front();
    state_.paletteNumber =
        (first >= '0' && first <= '9') ? static_cast<std::uint8_t>(first - '0') : kNoPalette;
    if (state_.paletteNumber <= 9) {
        const bool copyAnswered = namesEqualFolded(prompt(2, " Palette kopieren(j/n)?"), "j");
        forFocusedAndMarked([&](std::uint16_t row) {
            // Only the focused image can take its bitmap's palette.
            const bool copyPalette = copyAnswered && row == state_.focusIndex;
            const NameRow& entry = state_.nameTable[row];
            screen_.showMessage(MessageCode::PaletteTaken, nameText(entry.name));
            store_.assignPalette(state_.resourceName, entry.offset, state_.paletteNumber,
                                 copyPalette);
        });
        clearMarks(state_);
    } else {
        screen_.showMessage(MessageCode::PaletteInvalid, number);
    }
    pause(400);
    restoreMainScreen();
}

void Dispatcher::print() {
    writePressedLabel(menuItem(CmdPrint));
    const std::string answer = prompt(2, "(A)lle? / (M)arkierung?");
    if (namesEqualFolded(answer, "a")) {
        store_.printReport(state_.resourceName, true, state_.imageCount);
    } else if (namesEqualFolded(answer, "m")) {
        store_.printReport(state_.resourceName, false, state_.imageCount);
        clearMarks(state_);
    }
    pause(600);
    restoreMainScreen();
}

void Dispatcher::exportImages() {
    writePressedLabel(menuItem(CmdExport));
    BitmapExporter exporter(store_, state_.resourceName);
    forFocusedAndMarked(
        [&](std::uint16_t row) { exporter.exportImage(state_.nameTable[row].offset, {}); });
    exporter.finish();
    clearMarks(state_);
    pause(400);
    restoreMainScreen();
}

void Dispatcher::writeHeader() {
    writePressedLabel(menuItem(CmdHeader));
    if (store_.writeCHeader(state_.imageCount))
        screen_.showMessage(MessageCode::HeaderWritten, "");
    else
        screen_.failureBeep(); // the file could not be created
    pause(800);
    restoreMainScreen();
}

void Dispatcher::showFocusedImage() {
    writePressedLabel(menuItem(CmdShow));
    pause(200);
    const std::uint32_t offset =
        state_.nameTable[std::min<std::size_t>(state_.focusIndex, kLastRow)].offset;
    // A resource gone since it was loaded is not a display failure.
    if (offset != 0 && !store_.readImageHeader(state_.resourceName, offset)) {
        screen_.showMessage(MessageCode::NotLoaded, "");
        pause(400);
    } else if (!display_.showImage(store_, state_.resourceName, offset)) {
        screen_.showMessage(MessageCode::SvgaFailed, "");
        console_.waitKey();
    }
    restoreMainScreen();
}

void Dispatcher::toggleHiRes() {
    if (state_.options.hiRes == 0) {
        state_.options.hiRes = 1;
    } else {
        state_.options.hiRes = 0;
    }
    store_.applySizeLimits();
    pause(200);
}

void Dispatcher::toggle(std::uint8_t& option) {
    option = option == 0 ? 1 : 0;
    pause(200);
}

void Dispatcher::showClickedRow() {
    screen_.listSaved = 1;
    state_.focusIndex = clickedRow(state_, state_.pointerRow);
    list_.drawList();
    pause(200);
    display_.showImage(store_, state_.resourceName, state_.nameTable[state_.focusIndex].offset);
    restoreMainScreen();
}

} // namespace pixva
