// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A static web catalogue of an archive: one page with every image on a grid, the ten palettes
// and the animation groups playing, plus one PNG per image. The page needs no server and loads
// nothing from outside its folder.

#include "resource/archive.hpp"
#include "resource/image_pixels.hpp"
#include "resource/manifest.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace pixva {

inline constexpr const char* kCatalogueIndex = "index.html";
/// The side of a grid cell in CSS pixels that the largest image is zoomed to fit.
inline constexpr std::uint32_t kCatalogueCell = 128;

/// The catalogue's file of the image in `row`: "img0012.png". Names come from the row number,
/// never from the archive, so no stored name can lead a file elsewhere.
std::string catalogueImageFile(std::size_t row);
/// Whether `name` is the catalogue's file of some row.
bool isCatalogueImageFile(std::string_view name);

/// The whole-number zoom at which an image whose larger side is `largestSide` fits a cell;
/// at least 1.
std::uint32_t catalogueZoom(std::uint32_t largestSide);

/// `text` for HTML text and attribute values: UTF-8 kept where valid, every other byte and
/// every control character as U+FFFD, and & < > " ' as references.
void appendHtmlText(std::string& out, std::string_view utf8);
/// A CP437 name as the glyphs the screen shows (control bytes included), escaped the same way.
void appendHtmlCp437(std::string& out, std::string_view cp437);

struct CatalogueRequest {
    std::string title;                  // UTF-8; the page's heading
    const Manifest* manifest = nullptr; // original names, transparent indices, groups
};

/// Takes one file of the catalogue, its name a plain file name; false stops the catalogue.
using CatalogueSink =
    std::function<bool(const std::string& fileName, std::span<const std::uint8_t> bytes)>;

enum class CatalogueFault : std::uint8_t {
    None,
    CannotOpen,
    Changed, // the resource is not the file the archive was read from
    Busy,
    MissingFrame, // a group names an image the archive lacks
    Encoder,
    Write, // the sink refused a file
};

struct CatalogueReport {
    CatalogueFault fault = CatalogueFault::None;
    CheckedGroups groupCheck; // for MissingFrame: the group and the bitmap it lacks
    std::size_t images = 0;
    std::size_t damaged = 0; // shown as damaged, without a picture
    std::size_t groups = 0;  // animations shown
    std::uint32_t zoom = 1;
};

/// Every image's PNG, then the page, each handed to `sink`. Damaged blocks are listed with
/// their fault instead of a picture; nothing is handed on for an archive whose file cannot be
/// read, or a group with a missing frame.
CatalogueReport writeCatalogue(const Archive& archive, const CatalogueRequest& request,
                               const CatalogueSink& sink);

} // namespace pixva
