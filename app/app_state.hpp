// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the interactive program keeps between two key presses.

#include "resource/archive.hpp"
#include "resource/directory.hpp"
#include "resource/format.hpp"
#include "ui/menu_table.hpp"

#include <cstdint>
#include <string>

namespace pixva {

inline constexpr std::size_t kResourceNameCapacity = 79; // characters, without the zero

struct AppState {
    std::int16_t pointerButtons = 0;
    std::int16_t pointerColumn = 0;
    std::int16_t pointerRow = 0;
    CommandCode command = CmdNone;
    std::uint16_t key = 0;
    std::uint16_t topIndex = 0;
    std::uint16_t focusIndex = 0;
    std::string resourceName; // CP437, at most kResourceNameCapacity characters
    std::string searchText;
    std::uint8_t paletteNumber = 0;
    /// The resource in hand: its rows, count, palettes and the file they came from.
    Archive archive;
    Options options{};
    MarkSet marks{};

    /// Empties the directory state: no resource held, every row " " with offset 0, no marks,
    /// no name, focus and page 0.
    void clearDirectory();

    /// What clearDirectory empties, kept to be given back.
    struct DirectoryView {
        std::string resourceName;
        Archive archive;
        MarkSet marks{};
        std::uint16_t topIndex = 0;
        std::uint16_t focusIndex = 0;
    };
    /// The directory state as it stands, and then clearDirectory.
    DirectoryView takeDirectory();
    /// Brings back a view takeDirectory kept: the resource, its name, marks, page and focus.
    void restoreDirectory(DirectoryView view);
    /// Takes a load's archive over as F3 does: a resource of images is held and its HiRes byte
    /// taken over; the rows of one of no images are shown, but nothing acts on its file. True
    /// when a resource is held.
    bool holdLoaded(LoadReport loaded);
};

} // namespace pixva
