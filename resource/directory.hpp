// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The in-memory directory, the marks and the three options that the engine and the list share.

#include "resource/format.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pixva {

struct NameRow {
    Name name{};
    std::uint32_t offset = 0; // 0 = no image
};

using NameTable = std::array<NameRow, kDirectoryRows>;

/// The first `count` rows as rows of no image: the name " " with every other byte zero, offset 0.
inline void blankRows(NameTable& names, std::size_t count = kDirectoryRows) {
    for (std::size_t row = 0; row < count && row < names.size(); ++row)
        names[row] = NameRow{makeName(" "), 0};
}
using MarkSet = std::array<std::uint8_t, kDirectoryRows>; // 1 = marked

/// The three option bytes, in this order; they start as a program start sets them.
struct Options {
    std::uint8_t hiRes = 0;
    std::uint8_t logFile = 1;
    std::uint8_t sortByName = 1;
};

} // namespace pixva
