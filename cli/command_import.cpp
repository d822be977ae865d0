// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli import: pictures made into the 8-bit bitmaps that build packs, strips and sheets cut
// into frames.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/vga_colours.hpp"
#include "resource/importer.hpp"
#include "resource/palette_file.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "import [--palette FILE|RESOURCE:SLOT] [--shared] "
                               "[--transparent INDEX] [--hotspot X,Y|PLACE] "
                               "[--slice WxH|--frames N] [-o DIR] [--force] IMAGE...";
namespace fs = std::filesystem;

/// A palette of 256 colours from a palette file or a slot of a resource; nothing after a
/// message on stderr.
std::optional<std::array<Rgb8, 256>> givenPalette(const std::string& given) {
    std::array<Rgb8, 256> colours{};
    const auto colon = given.rfind(':');
    const bool numbered = !fileExists(given) && colon != std::string::npos &&
                          colon + 1 < given.size() &&
                          given.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    const bool slotForm = numbered && colon + 2 == given.size();
    if (numbered && !slotForm) {
        std::cerr << "pixva-cli: " << printable(given) << ": there is no palette slot "
                  << printable(given.substr(colon + 1)) << "; the slots are 0 to 9\n";
        return std::nullopt;
    }
    if (slotForm) {
        CliSession session;
        if (!session.load(given.substr(0, colon)))
            return std::nullopt;
        const Palette& slot =
            session.archive.palettes[static_cast<std::size_t>(given.back() - '0')];
        // The colours the game shows, as palette-export writes them; a bitmap of them still
        // gives the slot back, as the build keeps the upper six bits.
        for (std::size_t i = 0; i < 256; ++i)
            colours[i] = {widenSixBit(slot[3 * i]), widenSixBit(slot[3 * i + 1]),
                          widenSixBit(slot[3 * i + 2])};
        return colours;
    }
    FileStream file(given, "rb");
    if (!file) {
        std::cerr << "pixva-cli: cannot open the palette " << printable(given) << "\n";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
    if (!file.read(bytes)) {
        std::cerr << "pixva-cli: cannot read the palette " << printable(given) << "\n";
        return std::nullopt;
    }
    const auto decoded = decodePaletteFile(bytes);
    if (!decoded) {
        std::cerr << "pixva-cli: " << printable(given) << ": " << decoded.error << "\n";
        return std::nullopt;
    }
    std::copy_n(decoded->begin(), std::min<std::size_t>(decoded->size(), 256), colours.begin());
    return colours;
}

} // namespace

int runImport(const Arguments& args) {
    const auto parsed =
        parseArguments(args, {"--shared", "--force"},
                       {"--palette", "--transparent", "--hotspot", "--slice", "--frames", "-o"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.empty())
        return usageError("import needs at least one image", kUsage);
    std::uint8_t transparent = 0;
    if (parsed->values.count("--transparent")) {
        const std::string& text = parsed->values.at("--transparent");
        if (text.empty() || text.size() > 3 ||
            text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) > 255)
            return usageError("the transparent index is a number from 0 to 255", kUsage);
        transparent = static_cast<std::uint8_t>(std::stoi(text));
    }
    if (parsed->values.count("--slice") && parsed->values.count("--frames"))
        return usageError("--slice and --frames exclude each other", kUsage);
    std::optional<SliceRequest> slice;
    if (parsed->values.count("--slice")) {
        slice = parseSliceSize(parsed->values.at("--slice"));
        if (!slice)
            return usageError("the frame size is WIDTHxHEIGHT in pixels, 1 to 65535 each", kUsage);
    }
    if (parsed->values.count("--frames")) {
        slice = parseFrameCount(parsed->values.at("--frames"));
        if (!slice)
            return usageError("the frame count is a number from 1 to 65535", kUsage);
    }
    std::optional<HotspotRequest> hotspot;
    if (parsed->values.count("--hotspot")) {
        hotspot = parseHotspot(parsed->values.at("--hotspot"));
        if (!hotspot)
            return usageError("the hotspot is X,Y in pixels or center, top, bottom, left, right, "
                              "top-left, top-right, bottom-left or bottom-right",
                              kUsage);
    }
    const std::string directory = parsed->values.count("-o") ? parsed->values.at("-o") : ".";
    if (!fs::is_directory(directory)) {
        std::cerr << "pixva-cli: " << printable(directory) << " is no folder\n";
        return kExitFailed;
    }
    std::optional<std::array<Rgb8, 256>> palette;
    if (parsed->values.count("--palette")) {
        palette = givenPalette(parsed->values.at("--palette"));
        if (!palette)
            return kExitFailed;
    }
    ImportRequest request;
    request.inputs = parsed->positional;
    request.directory = directory;
    request.palette = palette;
    if (palette)
        request.paletteName = parsed->values.at("--palette");
    request.shared = parsed->has("--shared");
    request.force = parsed->has("--force");
    request.transparent = transparent;
    request.hotspot = hotspot;
    request.slice = slice;
    const ImportReport report = importPictures(request);
    if (!report.manifestFault.empty()) {
        std::cerr << "pixva-cli: " << printable(report.manifestFault) << "\n";
        return kExitFailed;
    }
    for (const auto& [input, output] : report.imported)
        std::cout << printable(input) << " -> " << output << "\n";
    if (report.mappingFailed)
        std::cerr << "pixva-cli: cannot write " << printable(report.mappingPath) << "\n";
    for (const auto& [input, reason] : report.refused)
        std::cerr << "pixva-cli: " << printable(input) << " not imported: " << printable(reason)
                  << "\n";
    return report.complete() ? kExitOk : kExitFailed;
}

} // namespace pixva::cli
