// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A C header for today's compilers: valid names, a table of every image, nothing that a second
// translation unit would define twice.

#include "resource/format.hpp"
#include "resource/manifest.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace pixva {

struct HeaderImage {
    std::string name;         // CP437, as stored
    std::string originalName; // the picture's own name (UTF-8) from the manifest; empty: none
    std::uint32_t offset = 0;
    ImageHeader header;
};

/// One C identifier per name: the prefix, "_" and the name in capitals; other characters than
/// letters, digits and "_" become "_", a leading digit gets a "_" in front, and a name that
/// would repeat an earlier identifier (or one in `taken`, or one of the archive reader's) gets
/// "_2", "_3", ...
std::vector<std::string> cIdentifiers(const std::vector<std::string>& names,
                                      std::string_view prefix,
                                      const std::vector<std::string>& taken = {});

/// True for an identifier that pixva_archive.h declares, which a header used beside it must
/// not declare again.
bool isReaderIdentifier(std::string_view identifier);

/// The prefix as it can begin an identifier; empty stays empty.
std::string cPrefix(std::string_view prefix);

/// The header's text, with "\n" line ends, in 7-bit ASCII: names appear only as identifiers and
/// as escaped string literals. The table NAMES gives each image's original name, or its stored
/// one. With the prefix "pixva" the type and table are pixva_sprite and pixva_sprites, as the
/// reader has a pixva_image of its own. Each animation group becomes an array of image ids in
/// frame order, ANIM_GROUP, with its length ANIM_GROUP_COUNT.
std::string modernCHeaderText(const std::vector<HeaderImage>& images, std::string_view prefix,
                              const std::vector<AnimationGroup>& groups = {});

} // namespace pixva
