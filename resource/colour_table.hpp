// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The header and the colour table of an 8-bit bitmap, read where the bitmap format puts them.

#include "platform/files/file_stream.hpp"
#include "resource/format.hpp"

#include <optional>
#include <span>

namespace pixva {

/// The header at the stream's position; nothing when the file ends before all of it. A 12-byte
/// information header is read with its own field sizes and given as the 40-byte form.
std::optional<BmpHeader> readBitmapHeader(FileStream& bitmap);

/// The header that the first bytes of a file hold, decoded as readBitmapHeader reads it.
std::optional<BmpHeader> decodeBitmapHeader(std::span<const std::uint8_t> fileStart);

/// Where the colour table of `header`'s bitmap begins: right after its information header.
std::uint64_t colourTableOffset(const BmpHeader& header);

/// Bytes of one colour table entry: 3 after a 12-byte information header, else 4.
std::size_t colourEntryBytes(const BmpHeader& header);

/// How many entries (at most 256) lie between the colour table and bfOffBits.
std::size_t colourTableEntries(const BmpHeader& header);

/// Fills `palette` with the bitmap's colours in the 6-bit range: the table at 14 + biSize, no
/// more entries than lie before bfOffBits; entries the table does not hold are 0. Reads from an
/// open stream positioned anywhere; false when the stream could not deliver the entries.
bool readBitmapColourTable(FileStream& bitmap, const BmpHeader& header, Palette& palette);

/// The same from the file's first bytes, which were read already; the stream is read (without
/// moving its position) only for entries that lie beyond them.
bool readBitmapColourTable(FileStream& bitmap, const BmpHeader& header, Palette& palette,
                           std::span<const std::uint8_t> fileStart);

} // namespace pixva
