// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An 8-bit bitmap read as an indexed picture for the import: its indices and its colour table
// at full 8 bits, uncompressed or RLE8.

#include "platform/files/file_stream.hpp"
#include "resource/format.hpp"
#include "resource/picture.hpp"

#include <optional>
#include <string>

namespace pixva {

/// The picture of the open 8-bit bitmap with `header`; nothing, and a reason in English in
/// `error`, when its form is not one a build takes, it is larger than the import's limit, or the
/// file does not hold its colours and pixels.
std::optional<Picture> readEightBitPicture(FileStream& bitmap, const BmpHeader& header,
                                           std::string& error);

} // namespace pixva
