// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli import: PNG pictures and true-colour bitmaps made into the 8-bit bitmaps that
// build packs, with DOS names and one palette each, a shared one or one given.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/vga_colours.hpp"
#include "resource/dos_names.hpp"
#include "resource/file_name_case.hpp"
#include "resource/frame_slicer.hpp"
#include "resource/hotspot.hpp"
#include "resource/manifest.hpp"
#include "resource/palette_file.hpp"
#include "resource/picture.hpp"
#include "resource/quantiser.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "import [--palette FILE|RESOURCE:SLOT] [--shared] "
                               "[--transparent INDEX] [--hotspot X,Y|PLACE] "
                               "[--slice WxH|--frames N] [-o DIR] [--force] IMAGE...";
constexpr const char* kMappingName = "import.txt";

namespace fs = std::filesystem;

/// An input and what becomes of it.
struct Job {
    std::string input;
    std::string output; // DOS name, upper case
    std::string source; // relative to the output folder
    std::string name;   // the original name: the stem, with the frame number when sliced
    int slice = -1;     // the frame of a sliced source
    std::string group;  // the animation it is a frame of
    int frame = -1;
    Picture picture;
    std::vector<std::uint8_t> rgba; // for quantising or remapping
    std::vector<std::uint8_t> indices;
    std::array<Rgb8, 256> palette{};
};

/// The picture's path relative to the output folder: the same picture named from elsewhere
/// is the same source.
std::string sourceInFolder(const std::string& input, const std::string& directory) {
    const fs::path picture = fs::absolute(input).lexically_normal();
    const fs::path relative =
        picture.lexically_relative(fs::absolute(directory).lexically_normal());
    return relative.empty() ? picture.string() : relative.string();
}

/// Whole pictures of one call named BASE_0, BASE_1 ... or BASE-0 ... form the animation BASE,
/// in the order of their numbers; a lone one forms none.
void groupNumberedPictures(std::vector<Job>& jobs) {
    std::map<std::string, std::vector<Job*>> groups;
    for (Job& job : jobs) {
        const std::size_t digits = job.name.find_last_not_of("0123456789");
        if (job.slice >= 0 || digits == std::string::npos || digits + 1 == job.name.size() ||
            digits == 0 || (job.name[digits] != '_' && job.name[digits] != '-') ||
            job.name.size() - digits - 1 > 5)
            continue;
        job.frame = std::stoi(job.name.substr(digits + 1));
        groups[job.name.substr(0, digits)].push_back(&job);
    }
    for (auto& [base, members] : groups)
        for (Job* job : members) {
            if (members.size() > 1)
                job->group = base;
            else
                job->frame = -1;
        }
}

/// A palette of 256 colours from a palette file or a slot of a resource; nothing after a
/// message on stderr.
std::optional<std::array<Rgb8, 256>> givenPalette(const std::string& spec) {
    std::array<Rgb8, 256> colours{};
    const auto colon = spec.rfind(':');
    const bool numbered = !fileExists(spec) && colon != std::string::npos &&
                          colon + 1 < spec.size() &&
                          spec.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    const bool slotForm = numbered && colon + 2 == spec.size();
    if (numbered && !slotForm) {
        std::cerr << "pixva-cli: " << printable(spec) << ": there is no palette slot "
                  << printable(spec.substr(colon + 1)) << "; the slots are 0 to 9\n";
        return std::nullopt;
    }
    if (slotForm) {
        CliSession session;
        if (!session.load(spec.substr(0, colon)))
            return std::nullopt;
        const Palette& slot =
            session.store.paletteBank[static_cast<std::size_t>(spec.back() - '0')];
        // The colours the game shows, as palette-export writes them; a bitmap of them still
        // gives the slot back, as the build keeps the upper six bits.
        for (std::size_t i = 0; i < 256; ++i)
            colours[i] = {widenSixBit(slot[3 * i]), widenSixBit(slot[3 * i + 1]),
                          widenSixBit(slot[3 * i + 2])};
        return colours;
    }
    FileStream file(spec, "rb");
    if (!file) {
        std::cerr << "pixva-cli: cannot open the palette " << printable(spec) << "\n";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
    if (!file.read(bytes)) {
        std::cerr << "pixva-cli: cannot read the palette " << printable(spec) << "\n";
        return std::nullopt;
    }
    std::string error;
    const auto decoded = decodePaletteFile(bytes, error);
    if (!decoded) {
        std::cerr << "pixva-cli: " << printable(spec) << ": " << error << "\n";
        return std::nullopt;
    }
    std::copy_n(decoded->begin(), std::min<std::size_t>(decoded->size(), 256), colours.begin());
    return colours;
}

/// `name` in the output folder; the bare name for the current one.
std::string inFolder(const std::string& directory, const std::string& name) {
    return directory == "." ? name : directory + "/" + name;
}

bool writeBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    ReplacingFile file(path);
    return file.isOpen() && file.stream().write(bytes) && file.commit();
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
    const bool shared = parsed->has("--shared");
    const bool force = parsed->has("--force");

    // A manifest that cannot be read whole is left as it is, and nothing is imported.
    ManifestRead read = readFolderManifest(directory);
    if (read.manifest && read.error.empty())
        read.error = missingManifestBitmap(*read.manifest, directory);
    if (!read.error.empty()) {
        std::cerr << "pixva-cli: " << printable(read.error) << "\n";
        return kExitFailed;
    }
    Manifest& manifest = *read.manifest;

    // Read everything and choose every name first: nothing is written when the call is bad.
    // A source the manifest knows keeps its bitmap; a new one gets a name no bitmap of the
    // folder or the manifest has.
    std::vector<Job> jobs;
    std::vector<std::pair<std::string, std::string>> refused;
    std::set<std::string> taken, sources;
    const auto isTaken = [&](const std::string& base) {
        const std::string name = base + ".BMP";
        return taken.count(name) > 0 || manifest.findBitmap(name) != nullptr ||
               !findFileIgnoringCase(inFolder(directory, name)).empty();
    };
    for (const std::string& input : parsed->positional) {
        std::string error;
        auto picture = readPicture(input, error, slice ? kSheetLimits : PictureLimits{});
        if (!picture) {
            refused.push_back({input, error});
            continue;
        }
        const std::string source = sourceInFolder(input, directory);
        if (!sources.insert(source).second) {
            refused.push_back({input, "given twice"});
            continue;
        }
        const std::string stem = fs::path(input).stem().string();
        std::vector<Job> frames;
        if (slice) {
            SliceReport cut = slicePicture(*picture, *slice);
            if (!cut.error.empty()) {
                refused.push_back({input, cut.error});
                continue;
            }
            // The frames kept are numbered in reading order and form one animation.
            for (std::size_t k = 0; k < cut.frames.size(); ++k) {
                const int number = static_cast<int>(k);
                frames.push_back({input,
                                  {},
                                  source,
                                  stem + "-" + std::to_string(k),
                                  number,
                                  stem,
                                  number,
                                  std::move(cut.frames[k]),
                                  {},
                                  {},
                                  {}});
            }
        } else {
            frames.push_back(
                {input, {}, source, stem, -1, {}, -1, std::move(*picture), {}, {}, {}});
        }
        for (Job& job : frames) {
            if (const ManifestImage* known = manifest.findSource(job.source, job.slice)) {
                job.output = known->bitmap;
                const std::string target = inFolder(directory, job.output);
                if (!force && !findFileIgnoringCase(target).empty()) {
                    refused.push_back({input, target + " exists (--force replaces it)"});
                    continue;
                }
            } else {
                const std::string base = freeDosBase(readableDosBase(job.name), isTaken);
                if (base.empty()) {
                    refused.push_back({input, "no free DOS name is left"});
                    continue;
                }
                job.output = base + ".BMP";
            }
            taken.insert(foldedName(job.output));
            jobs.push_back(std::move(job));
        }
    }
    groupNumberedPictures(jobs);

    // The indexed PNGs keep their own palette unless one palette is asked for.
    const bool keepIndexed = !shared && !palette;
    std::vector<Job*> toQuantise;
    for (Job& job : jobs) {
        if (job.picture.indexed && keepIndexed) {
            job.indices = job.picture.indices;
            std::copy_n(job.picture.palette.begin(), job.picture.palette.size(),
                        job.palette.begin());
            continue;
        }
        job.rgba = job.picture.indexed ? indexedToRgba(job.picture) : job.picture.rgba;
        if (palette) {
            job.indices = remapToPalette({job.picture.width, job.picture.height, job.rgba},
                                         *palette, transparent);
            job.palette = *palette;
        } else {
            toQuantise.push_back(&job);
        }
    }
    // One quantiser run for all with --shared, else one a picture.
    const auto quantise = [&](std::vector<Job*> group) {
        std::vector<RgbaPicture> pictures;
        for (const Job* job : group)
            pictures.push_back({job->picture.width, job->picture.height, job->rgba});
        std::string error;
        const auto result = quantisePictures(pictures, transparent, error);
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (!result) {
                refused.push_back({group[k]->input, error});
                group[k]->output.clear();
                continue;
            }
            group[k]->indices = result->indices[k];
            group[k]->palette = result->palette;
        }
    };
    if (shared && !toQuantise.empty()) {
        quantise(toQuantise);
    } else {
        // The frames of one strip or sheet share its palette.
        std::vector<std::vector<Job*>> bySource;
        for (Job* job : toQuantise) {
            if (bySource.empty() || bySource.back().front()->source != job->source)
                bySource.push_back({});
            bySource.back().push_back(job);
        }
        for (const auto& group : bySource)
            quantise(group);
    }

    int status = refused.empty() ? kExitOk : kExitFailed;
    bool wrote = false;
    std::map<std::string, std::string> firstOfSource; // the palette group of a sliced source
    const std::string sharedGroup = [&] {
        for (const Job* job : toQuantise)
            if (!job->output.empty())
                return fs::path(job->output).stem().string();
        return std::string();
    }();
    for (const Job& job : jobs) {
        if (job.output.empty())
            continue;
        const auto bytes =
            encodeIndexedBitmap(job.picture.width, job.picture.height, job.indices, job.palette);
        // A file of the name in other letter case is the one replaced, as on a DOS disk.
        const std::string target = resolveExistingFile(inFolder(directory, job.output));
        if (!writeBytes(target, bytes)) {
            refused.push_back({job.input, "cannot write " + target});
            status = kExitFailed;
            continue;
        }
        std::cout << printable(job.input) << " -> " << job.output << "\n";
        wrote = true;
        ManifestImage image;
        const ManifestImage* known = manifest.findSource(job.source, job.slice);
        image.slice = job.slice;
        image.group = job.group;
        image.frame = job.frame;
        if (job.group.empty() && known) { // a frame imported again alone stays in its group
            image.group = known->group;
            image.frame = known->frame;
        }
        if (hotspot)
            image.hotspot = resolveHotspot(*hotspot, static_cast<std::uint16_t>(job.picture.width),
                                           static_cast<std::uint16_t>(job.picture.height));
        else if (known)
            image.hotspot = known->hotspot; // one edited by hand stays
        image.bitmap = job.output;
        image.source = job.source;
        image.name = job.name;
        image.transparent = transparent;
        // Bitmaps of one group were given one palette: the one named, or one quantised.
        image.paletteGroup =
            palette  ? parsed->values.at("--palette")
            : shared ? sharedGroup
                     : firstOfSource.emplace(job.source, fs::path(job.output).stem().string())
                           .first->second;
        manifest.put(std::move(image));
    }
    // The manifest first: import.txt is only its listing.
    for (const auto& [name, text] :
         {std::pair{std::string(kManifestName), manifestText(manifest)},
          std::pair{std::string(kMappingName), importListing(manifest)}}) {
        if (wrote && !writeBytes(inFolder(directory, name),
                                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                           text.size()))) {
            std::cerr << "pixva-cli: cannot write " << printable(inFolder(directory, name)) << "\n";
            status = kExitFailed;
            break;
        }
    }
    for (const auto& [input, reason] : refused)
        std::cerr << "pixva-cli: " << printable(input) << " not imported: " << printable(reason)
                  << "\n";
    return status;
}

} // namespace pixva::cli
