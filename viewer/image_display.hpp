// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Showing one image of a resource full-screen, as Enter and a click on a list row do.

#include <cstdint>
#include <string>

namespace pixva {

class ResourceStore;

class ImageDisplay {
  public:
    virtual ~ImageDisplay() = default;
    /// False only when the image could not be shown; an empty row (offset 0) beeps and gives
    /// true.
    virtual bool showImage(ResourceStore& store, const std::string& fileName,
                           std::uint32_t offset) = 0;
};

} // namespace pixva
