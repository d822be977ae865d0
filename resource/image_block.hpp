// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading an image block's header from a resource file whose offsets cannot be trusted.

#include "resource/file_stream.hpp"
#include "resource/format.hpp"

#include <cstdint>
#include <optional>

namespace pixva {

/// The header of the block at `offset`, when the block is a plausible one: it begins after the
/// head, lies wholly inside the file, holds width x height pixels and names one of the ten
/// palettes. Nothing for anything else, so a damaged directory never makes the head or bytes
/// past the end pass for an image.
std::optional<ImageHeader> readImageBlockHeader(FileStream& resource, std::uint32_t offset);

} // namespace pixva
