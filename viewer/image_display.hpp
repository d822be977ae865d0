// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Showing one image of a resource full-screen, as Enter and a click on a list row do.

#include "resource/archive.hpp"

#include <cstdint>

namespace pixva {

enum class ShowResult : std::uint8_t {
    Shown,
    EmptyRow,   // offset 0: nothing to show
    CannotOpen, // the resource is gone
    Changed,    // the resource is not the file the archive was read from
    Busy,       // another process holds the resource's lock
    Unreadable, // the block is damaged
    NoMode,     // no graphics mode for its size
};

class ImageDisplay {
  public:
    virtual ~ImageDisplay() = default;
    virtual ShowResult showImage(const Archive& archive, const NameRow& row) = 0;
};

} // namespace pixva
