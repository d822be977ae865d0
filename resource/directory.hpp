// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The in-memory directory, the marks and the three options that the engine and the list share.

#include "resource/format.hpp"

#include <array>
#include <cstdint>

namespace pixva {

struct NameRow {
    Name name{};
    std::uint32_t offset = 0; // 0 = no image
};

using NameTable = std::array<NameRow, kDirectoryRows>;
using MarkSet = std::array<std::uint8_t, kDirectoryRows>; // 1 = marked

/// The three option bytes, in this order; they start as a program start sets them.
struct Options {
    std::uint8_t hiRes = 0;
    std::uint8_t logFile = 1;
    std::uint8_t sortByName = 1;
};

} // namespace pixva
