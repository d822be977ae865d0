// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/video_environment.hpp"

#include <cstdlib>
#include <string_view>

namespace pixva {

namespace {

/// Hexadecimal mode numbers separated by commas or blanks; anything else is skipped.
std::vector<std::uint16_t> parseModes(std::string_view text) {
    std::vector<std::uint16_t> modes;
    std::size_t i = 0;
    while (i < text.size()) {
        // Separators side by side give empty tokens, which the length test below rejects, so "101,
        // 103" yields two modes.
        const std::size_t end = text.find_first_of(", ", i);
        std::string_view token = text.substr(i, end == std::string_view::npos ? end : end - i);
        if (token.starts_with("0x") || token.starts_with("0X"))
            token.remove_prefix(2);
        unsigned long value = 0;
        // At most four digits keep the value within FFFFh, so the cast below loses nothing. The
        // prefix is already gone by then: 0x0101 passes, 00101 does not.
        bool valid = !token.empty() && token.size() <= 4;
        for (char c : token) {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0) {
                valid = false;
                break;
            }
            value = value * 16 + static_cast<unsigned long>(digit);
        }
        if (valid)
            modes.push_back(static_cast<std::uint16_t>(value));
        if (end == std::string_view::npos)
            break;
        i = end + 1;
    }
    return modes;
}

} // namespace

VideoConfig videoConfigFrom(const char* vbe, const char* modes) {
    VideoConfig config;
    // The comparison is exact, so any other word or spelling leaves the VBE present.
    if (vbe && std::string_view(vbe) == "absent")
        config.vbePresent = false;
    // A variable that is set replaces the default list even when no token in it parses, which
    // leaves no VESA modes; an unset one keeps the three defaults.
    if (modes)
        config.vesaModes = parseModes(modes);
    return config;
}

VideoConfig readVideoConfig() {
    return videoConfigFrom(std::getenv("PIXVA_VBE"), std::getenv("PIXVA_VBE_MODES"));
}

} // namespace pixva
