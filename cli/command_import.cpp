// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli import: PNG pictures and true-colour bitmaps made into the 8-bit bitmaps that
// build packs, with DOS names and one palette each, a shared one or one given.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/json_text.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/processors.hpp"
#include "resource/colour_rounding.hpp"
#include "resource/file_name_case.hpp"
#include "resource/palette_file.hpp"
#include "resource/palette_groups.hpp"
#include "resource/picture.hpp"
#include "resource/quantiser.hpp"
#include "resource/transparency.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace pixva::cli {

namespace {
constexpr const char* kUsage =
    "import [--palette FILE|RESOURCE:SLOT | --shared | --palettes N | --group-by-folder] "
    "[--transparent INDEX] [--alpha-threshold N] [--matte RRGGBB] [-o DIR] [--force] [--json] "
    "[--jobs N] "
    "IMAGE...";
constexpr const char* kMappingName = "import.txt";
constexpr std::size_t kBaseLength = 8;

namespace fs = std::filesystem;

/// An input and what becomes of it.
struct Job {
    std::string input;
    std::string output; // DOS name, upper case
    Picture picture;
    std::vector<std::uint8_t> rgba; // for quantising or remapping
    std::vector<std::uint8_t> indices;
    std::array<Rgb8, 256> palette{};
    AlphaCounts counts;
    std::optional<std::size_t> group; // the palette shared with the others of its group
};

/// ": N transparent, M partly transparent made opaque" where a picture had any of them.
std::string countsText(const AlphaCounts& counts) {
    if (counts.transparent == 0 && counts.madeOpaque == 0)
        return "";
    return ": " + std::to_string(counts.transparent) + " transparent, " +
           std::to_string(counts.madeOpaque) + " partly transparent made opaque";
}

char dosCharacter(char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '!' ||
        c == '#' || c == '$' || c == '%' || c == '&' || c == '(' || c == ')' || c == '@' ||
        c == '^' || c == '{' || c == '}' || c == '~')
        return c;
    return '_';
}

/// The upper-case base name made from a file name: its stem with every character DOS does not
/// take replaced by "_", at most 8 characters.
std::string dosBase(const std::string& input) {
    std::string stem = fs::path(input).stem().string();
    std::string base;
    for (const char c : stem)
        base.push_back(dosCharacter(c));
    if (base.empty())
        base = "IMAGE";
    return base.substr(0, kBaseLength);
}

/// A base not yet taken in this call: the name itself, else its start with "~1", "~2", ...
std::string uniqueBase(const std::string& base, std::set<std::string>& taken) {
    if (taken.insert(base).second)
        return base;
    for (int n = 1;; ++n) {
        const std::string suffix = "~" + std::to_string(n);
        const std::string candidate = base.substr(0, kBaseLength - suffix.size()) + suffix;
        if (taken.insert(candidate).second)
            return candidate;
    }
}

/// A palette of 256 colours from a palette file or a slot of a resource; nothing after a
/// message on stderr.
std::optional<std::array<Rgb8, 256>> givenPalette(const std::string& spec) {
    std::array<Rgb8, 256> colours{};
    const auto colon = spec.rfind(':');
    const bool slotForm = !fileExists(spec) && colon != std::string::npos &&
                          colon + 2 == spec.size() && spec[colon + 1] >= '0' &&
                          spec[colon + 1] <= '9';
    if (slotForm) {
        CliSession session;
        if (!session.load(spec.substr(0, colon)))
            return std::nullopt;
        const Palette& slot =
            session.store.paletteBank[static_cast<std::size_t>(spec.back() - '0')];
        // The slot's colours as a bitmap must hold them for the build to give them back.
        for (std::size_t i = 0; i < 256; ++i)
            colours[i] = {toEightBit(slot[3 * i]), toEightBit(slot[3 * i + 1]),
                          toEightBit(slot[3 * i + 2])};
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
    const auto parsed = parseArguments(args, {"--shared", "--force", "--group-by-folder", "--json"},
                                       {"--palette", "--palettes", "--transparent",
                                        "--alpha-threshold", "--matte", "--jobs", "-o"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.empty())
        return usageError("import needs at least one image", kUsage);
    std::uint8_t transparent = 0;
    const bool transparentGiven = parsed->values.count("--transparent") != 0;
    if (transparentGiven) {
        const auto index = byteNumber(parsed->values.at("--transparent"));
        if (!index)
            return usageError("the transparent index is a number from 0 to 255", kUsage);
        transparent = *index;
    }
    AlphaRule alphaRule;
    if (parsed->values.count("--alpha-threshold")) {
        const auto threshold = byteNumber(parsed->values.at("--alpha-threshold"));
        if (!threshold)
            return usageError("the alpha threshold is a number from 0 to 255", kUsage);
        alphaRule.threshold = *threshold;
    }
    if (parsed->values.count("--matte")) {
        alphaRule.matte = parseHexColour(parsed->values.at("--matte"));
        if (!alphaRule.matte)
            return usageError("the matte is a colour of six hexadecimal digits, RRGGBB", kUsage);
    }
    std::size_t paletteCount = 0; // 0: one palette a picture
    if (parsed->values.count("--palettes")) {
        const auto count = byteNumber(parsed->values.at("--palettes"));
        if (!count || *count < 1 || *count > kPaletteCount)
            return usageError("the number of palettes is a number from 1 to 10", kUsage);
        paletteCount = *count;
    }
    const bool byFolder = parsed->has("--group-by-folder");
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
        if (text.empty() || text.size() > 4 ||
            text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) == 0)
            return usageError("the number of jobs is a number from 1 to 9999", kUsage);
        threads = static_cast<unsigned>(std::stoi(text));
    }
    const std::string directory = parsed->values.count("-o") ? parsed->values.at("-o") : ".";
    std::error_code statError;
    const bool folderMissing = !fs::exists(directory, statError);
    if (!folderMissing && !fs::is_directory(directory, statError)) {
        std::cerr << "pixva-cli: " << printable(directory) << " is no folder\n";
        return kExitFailed;
    }
    std::optional<std::array<Rgb8, 256>> palette;
    if (parsed->values.count("--palette")) {
        palette = givenPalette(parsed->values.at("--palette"));
        if (!palette)
            return kExitFailed;
    }
    const bool shared = parsed->has("--shared") || paletteCount == 1;
    const bool grouped = byFolder || paletteCount > 1;
    const bool force = parsed->has("--force");

    // The quantiser computes with as many threads as the process may use, or as asked for.
    limitLibraryThreads(threads);
    std::vector<std::pair<std::string, std::string>> refused;
    int status = kExitOk;
    std::string mapping;
    std::string imported; // the JSON objects of the pictures written
    AlphaCounts total;
    bool folderReady = !folderMissing;

    // Indexed pictures keep their own palette unless one palette is asked for; the others are
    // made ready to quantise (the picture's own pixels dropped once copied), or remapped.
    const bool keepIndexed = !shared && !palette && !grouped;
    const auto prepare = [&](Job& job) {
        if (job.picture.indexed && keepIndexed) {
            const auto& alpha = job.picture.paletteAlpha;
            // A picture without transparency keeps every index unless an index is asked for.
            if (!transparentGiven && std::ranges::all_of(alpha, [](auto a) { return a == 255; })) {
                job.indices = std::move(job.picture.indices);
                std::copy_n(job.picture.palette.begin(),
                            std::min<std::size_t>(job.picture.palette.size(), 256),
                            job.palette.begin());
                return false;
            }
            IndexedResult mapped = mapIndexedTransparency(job.picture.indices, job.picture.palette,
                                                          alpha, alphaRule, transparent);
            job.picture.indices = {};
            job.indices = std::move(mapped.indices);
            job.palette = mapped.palette;
            job.counts = mapped.counts;
            return false;
        }
        job.rgba = job.picture.indexed ? indexedToRgba(job.picture) : std::move(job.picture.rgba);
        job.picture.indices = {};
        job.picture.rgba = {};
        job.counts = applyAlphaRule(job.rgba, alphaRule);
        if (palette) {
            job.indices = remapToPalette({job.picture.width, job.picture.height, job.rgba},
                                         *palette, transparent);
            job.palette = *palette;
            job.rgba = {};
            return false;
        }
        return true; // to be quantised
    };
    // One quantiser run for all of `group`.
    const auto quantise = [&](std::vector<Job*> group) {
        std::vector<RgbaPicture> pictures;
        for (const Job* job : group)
            pictures.push_back({job->picture.width, job->picture.height, job->rgba});
        std::string error;
        const auto result = quantisePictures(pictures, transparent, error);
        for (std::size_t k = 0; k < group.size(); ++k) {
            group[k]->rgba = {};
            if (!result) {
                refused.push_back({group[k]->input, error});
                group[k]->output.clear();
                continue;
            }
            group[k]->indices = result->indices[k];
            group[k]->palette = result->palette;
        }
    };
    const auto write = [&](Job& job) {
        if (job.output.empty())
            return;
        if (!folderReady) {
            if (!fs::create_directories(directory, statError) &&
                !fs::is_directory(directory, statError)) {
                refused.push_back({job.input, "cannot create the folder " + directory});
                status = kExitFailed;
                return;
            }
            folderReady = true;
        }
        // The build divides by 4: each colour is written so that this gives its nearest value.
        for (Rgb8& colour : job.palette)
            for (std::uint8_t& channel : colour)
                channel = channelForBuild(channel);
        const auto bytes =
            encodeIndexedBitmap(job.picture.width, job.picture.height, job.indices, job.palette);
        job.indices = {};
        // A file of the name in other letter case is the one replaced, as on a DOS disk.
        const std::string target = resolveExistingFile(inFolder(directory, job.output));
        if (!writeBytes(target, bytes)) {
            refused.push_back({job.input, "cannot write " + target});
            status = kExitFailed;
            return;
        }
        const std::string group =
            job.group ? " (palette " + std::to_string(*job.group) + ")" : std::string();
        if (!json)
            std::cout << printable(job.input) << " -> " << job.output << group
                      << countsText(job.counts) << "\n";
        imported +=
            std::string(imported.empty() ? "\n  " : ",\n  ") +
            "{\"input\": " + jsonString(job.input) + ", \"output\": " + jsonString(job.output) +
            ", \"palette\": " + (job.group ? std::to_string(*job.group) : std::string("null")) +
            ", \"transparent\": " + std::to_string(job.counts.transparent) +
            ", \"made_opaque\": " + std::to_string(job.counts.madeOpaque) + "}";
        total += job.counts;
        mapping += job.input + " -> " + job.output + group + "\n";
    };

    // Names are chosen in the order of the inputs, for the pictures that can be read. Each
    // picture with a palette of its own is written before the next is read; pictures that share
    // palettes wait for the others, without their decoded copies.
    const bool streaming = !shared && !grouped;
    std::vector<Job> jobs;
    std::set<std::string> taken;
    for (const std::string& input : parsed->positional) {
        std::string error;
        auto picture = readPicture(input, error);
        if (!picture) {
            refused.push_back({input, error});
            continue;
        }
        Job job{input, {}, std::move(*picture), {}, {}, {}, {}, {}};
        job.output = uniqueBase(dosBase(input), taken) + ".BMP";
        const std::string target = inFolder(directory, job.output);
        if (!force && (fileExists(target) || !findFileIgnoringCase(target).empty())) {
            refused.push_back({input, target + " exists (--force replaces it)"});
            continue;
        }
        const bool toQuantise = prepare(job);
        if (!streaming) {
            jobs.push_back(std::move(job));
            continue;
        }
        if (toQuantise)
            quantise({&job});
        write(job);
    }

    if (grouped && !jobs.empty()) {
        std::vector<RgbaPicture> pictures;
        for (const Job& job : jobs)
            pictures.push_back({job.picture.width, job.picture.height, job.rgba});
        std::string error;
        std::optional<PaletteGroups> groups;
        if (byFolder) {
            std::map<std::string, std::size_t> folders;
            std::vector<std::size_t> groupOf;
            for (const Job& job : jobs) {
                const std::string folder = fs::path(job.input).lexically_normal().parent_path();
                groupOf.push_back(folders.emplace(folder, folders.size()).first->second);
            }
            if (folders.size() > kPaletteCount) {
                std::cerr << "pixva-cli: the pictures lie in " << folders.size()
                          << " folders; a resource holds at most " << kPaletteCount
                          << " palettes\n";
                return kExitFailed;
            }
            groups = quantiseGroups(pictures, groupOf, transparent, error);
        } else {
            groups = choosePaletteGroups(pictures, paletteCount, transparent, error);
        }
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            Job& job = jobs[k];
            job.rgba = {};
            if (!groups) {
                refused.push_back({job.input, error});
                job.output.clear();
                continue;
            }
            job.group = groups->groupOf[k];
            job.indices = std::move(groups->indices[k]);
            job.palette = groups->palettes[groups->groupOf[k]];
        }
    } else if (shared && !jobs.empty()) {
        std::vector<Job*> all;
        for (Job& job : jobs)
            all.push_back(&job);
        quantise(all);
    }
    for (Job& job : jobs)
        write(job);
    if (!refused.empty())
        status = kExitFailed;

    if (!mapping.empty() &&
        !writeBytes(
            inFolder(directory, kMappingName),
            std::span(reinterpret_cast<const std::uint8_t*>(mapping.data()), mapping.size()))) {
        std::cerr << "pixva-cli: cannot write " << printable(inFolder(directory, kMappingName))
                  << "\n";
        status = kExitFailed;
    }
    if (const std::string text = countsText(total); !text.empty() && !json)
        std::cout << "all pictures" << text << "\n";
    if (json) {
        std::string refusals;
        for (const auto& [input, reason] : refused)
            refusals += std::string(refusals.empty() ? "\n  " : ",\n  ") +
                        "{\"input\": " + jsonString(input) + ", \"reason\": " + jsonString(reason) +
                        "}";
        std::cout << "{\"imported\": [" << imported << "],\n \"refused\": [" << refusals
                  << "],\n \"transparent\": " << total.transparent
                  << ", \"made_opaque\": " << total.madeOpaque << "}\n";
    }
    for (const auto& [input, reason] : refused)
        std::cerr << "pixva-cli: " << printable(input) << " not imported: " << printable(reason)
                  << "\n";
    return status;
}

} // namespace pixva::cli
