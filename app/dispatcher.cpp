// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dispatcher.hpp"

#include "app/command_code.hpp"
#include "resource/resource_store.hpp"
#include "ui/mouse_interface.hpp"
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
constexpr std::uint16_t kBeepHertz = 100;
constexpr std::uint16_t kBeepMilliseconds = 300;

} // namespace

Dispatcher::Dispatcher(AppState& state, TextScreen& screen, ResourceStore& store,
                       ImageDisplay& display, MouseInterface& mouse)
    : state_(state), screen_(screen), console_(screen.console()), store_(store), display_(display),
      mouse_(mouse), list_(state, screen, store) {}

void Dispatcher::dispatch() {
    mouse_.hideMouseCursor();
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
    mouse_.showMouseCursor();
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
    for (state_.loopIndex = 0; state_.loopIndex < count; ++state_.loopIndex) {
        if (state_.marks[state_.loopIndex] == 1 || state_.loopIndex == state_.focusIndex)
            action(state_.loopIndex);
    }
}

void Dispatcher::help() {
    writePressedLabel(menuItem(CmdHelp));
    screen_.showHelp();
    restoreMainScreen();
}

void Dispatcher::askResourceName(const MenuItem& item, std::string_view title) {
    screen_.listSaved = 0;
    writePressedLabel(item);
    state_.clearDirectory(store_.imageHeader);
    state_.resourceName = prompt(kResourceNameInput, title);
}

void Dispatcher::newResource() {
    askResourceName(menuItem(CmdNew), "  Neue Grafikresource ");
    state_.imageCount = store_.buildResource(state_.resourceName);
    restoreMainScreen();
}

void Dispatcher::loadResource() {
    askResourceName(menuItem(CmdLoad), " Grafikresource laden ");
    state_.imageCount = store_.loadResource(state_.resourceName);
    if (state_.imageCount != 0) {
        screen_.showMessage(MessageCode::Loading, "");
    } else {
        state_.resourceName.clear();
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
    state_.answer = prompt(2, "  Neue Paletten-Nr.(0-9)");
    const char first = state_.answer.empty() ? '\0' : state_.answer.front();
    state_.paletteNumber =
        (first >= '0' && first <= '9') ? static_cast<std::uint8_t>(first - '0') : kNoPalette;
    if (state_.paletteNumber <= 9) {
        state_.answer = prompt(2, " Palette kopieren(j/n)?");
        const bool copyAnswered = namesEqualFolded(state_.answer, "j");
        forFocusedAndMarked([&](std::uint16_t row) {
            state_.copyPalette = (copyAnswered && row == state_.focusIndex) ? 1 : 0;
            const NameRow& entry = state_.nameTable[row];
            screen_.showMessage(MessageCode::PaletteTaken, nameText(entry.name));
            store_.assignPalette(state_.resourceName, entry.offset, state_.paletteNumber,
                                 state_.copyPalette == 1);
        });
        clearMarks(state_);
    } else {
        screen_.showMessage(MessageCode::PaletteInvalid, state_.answer);
    }
    pause(400);
    restoreMainScreen();
}

void Dispatcher::print() {
    writePressedLabel(menuItem(CmdPrint));
    state_.answer = prompt(2, "(A)lle? / (M)arkierung?");
    if (namesEqualFolded(state_.answer, "a")) {
        store_.printReport(state_.resourceName, true, state_.imageCount);
    } else if (namesEqualFolded(state_.answer, "m")) {
        store_.printReport(state_.resourceName, false, state_.imageCount);
        clearMarks(state_);
    }
    pause(600);
    restoreMainScreen();
}

void Dispatcher::exportImages() {
    writePressedLabel(menuItem(CmdExport));
    forFocusedAndMarked([&](std::uint16_t row) {
        store_.exportBitmap(state_.resourceName, state_.nameTable[row].offset);
    });
    clearMarks(state_);
    pause(400);
    restoreMainScreen();
}

void Dispatcher::writeHeader() {
    writePressedLabel(menuItem(CmdHeader));
    if (store_.writeCHeader(state_.imageCount))
        screen_.showMessage(MessageCode::HeaderWritten, "");
    else
        screen_.beep(kBeepHertz, kBeepMilliseconds); // the file could not be created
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
        store_.maxWidth = 1024;
        store_.maxHeight = 768;
    } else {
        state_.options.hiRes = 0;
        store_.maxWidth = 320;
        store_.maxHeight = 200;
    }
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
