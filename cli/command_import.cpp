// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli import: pictures made into the 8-bit bitmaps that build packs, strips and sheets cut
// into frames.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/json_output.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/processors.hpp"
#include "platform/vga_colours.hpp"
#include "resource/importer.hpp"
#include "resource/palette_file.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace pixva::cli {

namespace {
constexpr const char* kUsage =
    "import [--palette FILE|RESOURCE:SLOT | --shared | --palettes N | --group-by-folder] "
    "[--transparent INDEX] [--alpha-threshold N] [--matte RRGGBB] [--hotspot X,Y|PLACE] "
    "[--slice WxH|--frames N] [-o DIR] [--force] [--json] [--jobs N] IMAGE...";
namespace fs = std::filesystem;

/// A palette of 256 colours from a palette file or a slot of a resource; nothing after a
/// message on stderr.
std::optional<std::array<Rgb8, 256>> givenPalette(const std::string& given) {
    // Starts all black, which matters for palette files of fewer than 256 colours.
    std::array<Rgb8, 256> colours{};
    // The last colon divides resource and slot, so earlier colons stay part of the path. An
    // existing file of the whole name wins: "art:3" means slot 3 of "art" only when there is no
    // file "art:3". "art:" and "art:x" have no number and are tried as palette files.
    const auto colon = given.rfind(':');
    const bool numbered = !fileExists(given) && colon != std::string::npos &&
                          colon + 1 < given.size() &&
                          given.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    // Exactly one digit after the colon makes a slot. "art:10" and "art:03" are numbered but too
    // long, and get the message about slots instead of one about a file that cannot be opened.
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
        // The last character is known to be a digit here, so the index is 0 to 9.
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
    // A shorter palette leaves the rest black, a longer one is cut: 16 colours fill the entries 0
    // to 15, and 16 to 255 keep their zeros.
    std::copy_n(decoded->begin(), std::min<std::size_t>(decoded->size(), 256), colours.begin());
    return colours;
}

/// ": N transparent, M partly transparent made opaque" where a picture had any of them.
std::string countsText(const AlphaCounts& counts) {
    // The empty text also tells runImport to leave out the line on all pictures.
    if (counts.transparent == 0 && counts.madeOpaque == 0)
        return "";
    // Streamed, so that the texts stay whole in the program instead of split into immediates.
    std::ostringstream text;
    // Both numbers are given even when one is zero: 12 and 0 make ": 12 transparent, 0 partly
    // transparent made opaque".
    text << ": " << counts.transparent << " transparent, " << counts.madeOpaque
         << " partly transparent made opaque";
    return text.str();
}

} // namespace

// Turns the options into one ImportRequest, lets importPictures do the work and prints its report.
// Options are checked before any picture is touched, and a refused picture does not keep the
// imported ones from being listed.
int runImport(const Arguments& args) {
    const auto parsed =
        parseArguments(args, {"--shared", "--force", "--group-by-folder", "--json"},
                       {"--palette", "--palettes", "--transparent", "--alpha-threshold", "--matte",
                        "--jobs", "--hotspot", "--slice", "--frames", "-o"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.empty())
        return usageError("import needs at least one image", kUsage);
    std::uint8_t transparent = 0;
    // Kept apart from the index, because 0 is both the default and a value that may be asked for.
    const bool transparentGiven = parsed->values.count("--transparent") != 0;
    if (transparentGiven) {
        const auto index = byteNumber(parsed->values.at("--transparent"));
        if (!index)
            return usageError("the transparent index is a number from 0 to 255", kUsage);
        transparent = *index;
    }
    // Fields that no option sets keep the defaults of AlphaRule.
    AlphaRule alphaRule;
    if (parsed->values.count("--alpha-threshold")) {
        const auto threshold = byteNumber(parsed->values.at("--alpha-threshold"));
        if (!threshold)
            return usageError("the alpha threshold is a number from 0 to 255", kUsage);
        alphaRule.threshold = *threshold;
    }
    if (parsed->values.count("--matte")) {
        // The parsed result goes straight into the optional matte, so an empty one after this line
        // means a bad colour, not a missing option.
        alphaRule.matte = parseHexColour(parsed->values.at("--matte"));
        if (!alphaRule.matte)
            return usageError("the matte is a colour of six hexadecimal digits, RRGGBB", kUsage);
    }
    std::size_t paletteCount = 0; // 0: one palette a picture
    if (parsed->values.count("--palettes")) {
        const auto count = byteNumber(parsed->values.at("--palettes"));
        // Refusing 0 here leaves that number free to mean that --palettes was not given, which the
        // count of choices below relies on.
        if (!count || *count < 1 || *count > kPaletteCount)
            return usageError("the number of palettes is a number from 1 to 10", kUsage);
        paletteCount = *count;
    }
    const bool byFolder = parsed->has("--group-by-folder");
    // Each way of choosing palettes counts one, so a sum above 1 means that at least two were
    // combined. None at all is allowed.
    const int paletteChoices = (parsed->values.count("--palette") ? 1 : 0) +
                               (parsed->has("--shared") ? 1 : 0) + (paletteCount ? 1 : 0) +
                               (byFolder ? 1 : 0);
    if (paletteChoices > 1)
        return usageError(
            "--palette, --shared, --palettes and --group-by-folder exclude one another", kUsage);
    const bool json = parsed->has("--json");
    unsigned threads = usableCores();
    if (parsed->values.count("--jobs")) {
        const std::string& text = parsed->values.at("--jobs");
        // At most four digits reach std::stoi, so it cannot overflow, and the tests before it rule
        // out an empty or non-numeric text that would make it throw. "0008" gives 8; "0000" is
        // refused as zero.
        if (text.empty() || text.size() > 4 ||
            text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) == 0)
            return usageError("the number of jobs is a number from 1 to 9999", kUsage);
        threads = static_cast<unsigned>(std::stoi(text));
    }
    // Both options fill the same `slice` below, so without this test --frames would overwrite what
    // --slice had set.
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
    // Stays empty without the option, so the importer can tell no request from a hotspot at 0,0.
    std::optional<HotspotRequest> hotspot;
    if (parsed->values.count("--hotspot")) {
        hotspot = parseHotspot(parsed->values.at("--hotspot"));
        if (!hotspot)
            return usageError("the hotspot is X,Y in pixels or center, top, bottom, left, right, "
                              "top-left, top-right, bottom-left or bottom-right",
                              kUsage);
    }
    const std::string directory = parsed->values.count("-o") ? parsed->values.at("-o") : ".";
    // Only something that exists and is not a folder is refused here; a path whose existence
    // cannot be determined goes on to the importer.
    std::error_code statError;
    // A folder that does not exist is made when the first bitmap is written.
    if (fs::exists(directory, statError) && !fs::is_directory(directory, statError)) {
        std::cerr << "pixva-cli: " << printable(directory) << " is no folder\n";
        return kExitFailed;
    }
    // Read after the other options have been checked, since it may load a whole resource.
    // givenPalette has already said what went wrong when it returns nothing.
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
    // The name is passed along just as it was typed, so for a slot it includes the colon and the
    // digit.
    if (palette)
        request.paletteName = parsed->values.at("--palette");
    request.shared = parsed->has("--shared");
    request.paletteGroups = paletteCount;
    request.groupByFolder = byFolder;
    request.force = parsed->has("--force");
    request.transparent = transparent;
    request.transparentGiven = transparentGiven;
    request.alphaRule = alphaRule;
    // The quantiser computes with as many threads as the process may use, or as asked for.
    request.threads = threads;
    request.hotspot = hotspot;
    request.slice = slice;
    const ImportReport report = importPictures(request);
    // This fault and the one after it end the command before the lists are printed, so with --json
    // no document appears on standard output.
    if (!report.manifestFault.empty()) {
        std::cerr << "pixva-cli: " << printable(report.manifestFault) << "\n";
        return kExitFailed;
    }
    if (report.tooManyFolders != 0) {
        std::cerr << "pixva-cli: the pictures lie in " << report.tooManyFolders
                  << " folders; a resource holds at most " << kPaletteCount << " palettes\n";
        return kExitFailed;
    }
    // Gathered in the same loop as the plain lines, whether or not --json was given, and printed
    // only with it.
    Json imported = Json::array();
    for (const ImportReport::Imported& picture : report.imported) {
        // With --json, standard output carries the document alone, so that a program can parse it;
        // the plain lines are left out.
        if (!json)
            std::cout << printable(picture.input) << " -> " << picture.output
                      << (picture.group ? " (palette " + std::to_string(*picture.group) + ")"
                                        : std::string())
                      << countsText(picture.counts) << "\n";
        // A picture without a palette group gets a null here, so the key is present in each entry.
        imported.push_back({{"input", utf8Json(picture.input)},
                            {"output", utf8Json(picture.output)},
                            {"palette", picture.group ? Json(*picture.group) : Json(nullptr)},
                            {"transparent", picture.counts.transparent},
                            {"made_opaque", picture.counts.madeOpaque}});
    }
    // Does not return: the pictures already imported are still reported, and the exit status is
    // left to report.complete().
    if (report.mappingFailed)
        std::cerr << "pixva-cli: cannot write " << printable(report.mappingPath) << "\n";
    if (const std::string text = countsText(report.total); !text.empty() && !json)
        std::cout << "all pictures" << text << "\n";
    if (json) {
        // The list is included even when it is empty, so a reader of the document need not test
        // for the key.
        Json refusals = Json::array();
        for (const auto& [input, reason] : report.refused)
            refusals.push_back({{"input", utf8Json(input)}, {"reason", utf8Json(reason)}});
        std::cout << jsonDocument({{"imported", std::move(imported)},
                                   {"refused", std::move(refusals)},
                                   {"transparent", report.total.transparent},
                                   {"made_opaque", report.total.madeOpaque}},
                                  {{"refused", "transparent"}, false});
    }
    // Refusals go to standard error in both modes, so with --json they are in the document and in
    // the messages.
    for (const auto& [input, reason] : report.refused)
        std::cerr << "pixva-cli: " << printable(input) << " not imported: " << printable(reason)
                  << "\n";
    return report.complete() ? kExitOk : kExitFailed;
}

} // namespace pixva::cli
