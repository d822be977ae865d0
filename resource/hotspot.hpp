// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The anchor point of a sprite: given in pixels or by a place on the picture, written by build
// into the image header's centre fields.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pixva {

struct Hotspot {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    bool operator==(const Hotspot&) const = default;
};

/// A hotspot as asked for: pixels, or a place resolved per picture size.
struct HotspotRequest {
    enum class Place {
        Pixels,
        Center,
        Top,
        Bottom,
        Left,
        Right,
        TopLeft,
        TopRight,
        BottomLeft,
        BottomRight
    };
    Place place = Place::Center;
    Hotspot pixels; // for Place::Pixels
};

/// "X,Y" in pixels (0 to 65535 each), or center (centre), top, bottom, left, right, top-left,
/// top-right, bottom-left, bottom-right; nothing for any other text.
std::optional<HotspotRequest> parseHotspot(std::string_view text);

/// The hotspot of a picture of `width` x `height`: the centre is width / 2, height / 2, as the
/// header holds it by default; the bottom is the last row, the right the last column.
Hotspot resolveHotspot(const HotspotRequest& request, std::uint16_t width, std::uint16_t height);

/// The centre fields of an image without a hotspot given.
inline Hotspot defaultHotspot(std::uint16_t width, std::uint16_t height) {
    return {static_cast<std::uint16_t>(width / 2), static_cast<std::uint16_t>(height / 2)};
}

} // namespace pixva
