// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/hotspot.hpp"

#include <array>
#include <utility>

namespace pixva {

namespace {
// Turns hotspot text into a request, and a request into pixel coordinates for one picture size.
// Parsing tries the whole text against the place names first and only then as two numbers around a
// comma. A place stays symbolic until it is resolved, so one request can serve pictures of
// different sizes.
std::optional<std::uint16_t> coordinate(std::string_view text) {
    // Five digits at most keep the sum below at 99999 or less, so it cannot overflow before the
    // range check. "00007" passes as 7, while "+7", " 7" and "000007" are refused.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text)
        value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}
} // namespace

std::optional<HotspotRequest> parseHotspot(std::string_view text) {
    using Place = HotspotRequest::Place;
    static constexpr std::array<std::pair<std::string_view, Place>, 10> kPlaces = {{
        {"center", Place::Center},
        {"centre", Place::Center},
        {"top", Place::Top},
        {"bottom", Place::Bottom},
        {"left", Place::Left},
        {"right", Place::Right},
        {"top-left", Place::TopLeft},
        {"top-right", Place::TopRight},
        {"bottom-left", Place::BottomLeft},
        {"bottom-right", Place::BottomRight},
    }};
    for (const auto& [name, place] : kPlaces)
        if (text == name)
            return HotspotRequest{place, {}};
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto x = coordinate(text.substr(0, comma));
    // Only the first comma splits, so "1,2,3" leaves "2,3" here, which the digits-only check
    // refuses.
    const auto y = coordinate(text.substr(comma + 1));
    if (!x || !y)
        return std::nullopt;
    return HotspotRequest{Place::Pixels, {*x, *y}};
}

Hotspot resolveHotspot(const HotspotRequest& request, std::uint16_t width, std::uint16_t height) {
    using Place = HotspotRequest::Place;
    const Hotspot centre = defaultHotspot(width, height);
    // Without the test for zero, 0 - 1 would become 65535 in 16 bits. A width of 5 gives right 4
    // and centre 2.
    const std::uint16_t right = width > 0 ? static_cast<std::uint16_t>(width - 1) : 0;
    const std::uint16_t bottom = height > 0 ? static_cast<std::uint16_t>(height - 1) : 0;
    switch (request.place) {
    case Place::Pixels:
        // Returned as given, without comparison to the size, so the point may lie outside the
        // picture.
        return request.pixels;
    case Place::Center:
        return centre;
    case Place::Top:
        return {centre.x, 0};
    case Place::Bottom:
        return {centre.x, bottom};
    case Place::Left:
        return {0, centre.y};
    case Place::Right:
        return {right, centre.y};
    case Place::TopLeft:
        return {0, 0};
    case Place::TopRight:
        return {right, 0};
    case Place::BottomLeft:
        return {0, bottom};
    case Place::BottomRight:
        return {right, bottom};
    }
    return centre;
}

} // namespace pixva
