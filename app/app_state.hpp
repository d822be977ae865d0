// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the interactive program keeps between two key presses.

#include "resource/directory.hpp"
#include "resource/format.hpp"
#include "resource/resource_store.hpp"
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
    std::uint16_t imageCount = 0;
    std::uint16_t topIndex = 0;
    std::uint16_t focusIndex = 0;
    std::string resourceName; // CP437, at most kResourceNameCapacity characters
    std::string searchText;
    std::uint8_t paletteNumber = 0;
    NameTable nameTable{};
    Options options{};
    MarkSet marks{};

    /// Empties the directory state: every row " " with offset 0, no marks, no name, count,
    /// focus and page 0, and the store's image-header buffer cleared.
    void clearDirectory(ImageHeader& imageHeaderBuffer);
};

/// The store over the state's directory (options, names, marks): the one wiring of the two for
/// the program, the batch tool and the tests.
ResourceStore storeFor(AppState& state, BitmapList& bitmaps, Feedback& feedback, Printer& printer);

} // namespace pixva
