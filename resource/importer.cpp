// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/importer.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/colour_rounding.hpp"
#include "resource/file_name_case.hpp"
#include "resource/format.hpp"
#include "resource/palette_groups.hpp"
#include "resource/picture.hpp"
#include "resource/quantiser.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <span>

namespace pixva {

namespace {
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
    std::optional<std::size_t> group;
};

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

bool writeBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                LinkAtTarget links = LinkAtTarget::Follow) {
    ReplacingFile file(path, TemporaryName::NoneWhereOffered, links);
    return file.isOpen() && file.stream().write(bytes) && file.commit();
}
} // namespace

ImportReport importPictures(const ImportRequest& request) {
    ImportReport report;
    std::vector<ImportReport::Refused>& refused = report.refused;
    const std::string& directory = request.directory;
    const AlphaRule& alphaRule = request.alphaRule;
    const std::uint8_t transparent = request.transparent;
    const bool shared = request.shared || request.paletteGroups == 1;
    const bool grouped = request.groupByFolder || request.paletteGroups > 1;
    std::error_code statError;
    bool folderReady = fs::is_directory(directory, statError);
    std::string mapping;

    // Indexed pictures keep their own palette unless one palette is asked for; the others are
    // made ready to quantise (the picture's own pixels dropped once copied), or remapped.
    const bool keepIndexed = !shared && !request.palette && !grouped;
    const auto prepare = [&](Job& job) {
        if (job.picture.indexed && keepIndexed) {
            const auto& alpha = job.picture.paletteAlpha;
            // A picture without transparency keeps every index unless an index is asked for.
            if (!request.transparentGiven &&
                std::ranges::all_of(alpha, [](auto a) { return a == 255; })) {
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
        if (request.palette) {
            job.indices = remapToPalette({job.picture.width, job.picture.height, job.rgba},
                                         *request.palette, transparent);
            job.palette = *request.palette;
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
        const auto result = quantisePictures(pictures, transparent, error, request.threads);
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
        // The name comes from the image's: a link planted at it is replaced, not written through.
        if (!writeBytes(target, bytes, LinkAtTarget::Replace)) {
            refused.push_back({job.input, "cannot write " + target});
            return;
        }
        report.imported.push_back({job.input, job.output, job.group, job.counts});
        report.total += job.counts;
        mapping += job.input + " -> " + job.output +
                   (job.group ? " (palette " + std::to_string(*job.group) + ")" : std::string()) +
                   "\n";
    };

    // Names are chosen in the order of the inputs, for the pictures that can be read. Each
    // picture with a palette of its own is written before the next is read; pictures that share
    // palettes wait for the others, without their decoded copies.
    const bool streaming = !shared && !grouped;
    std::vector<Job> jobs;
    std::set<std::string> taken;
    for (const std::string& input : request.inputs) {
        auto picture = readPicture(input);
        if (!picture) {
            refused.push_back({input, picture.error});
            continue;
        }
        Job job{input, {}, std::move(*picture), {}, {}, {}, {}, {}};
        job.output = uniqueBase(dosBase(input), taken) + ".BMP";
        const std::string target = inFolder(directory, job.output);
        if (!request.force && (fileExists(target) || !findFileIgnoringCase(target).empty())) {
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
        if (request.groupByFolder) {
            std::map<std::string, std::size_t> folders;
            std::vector<std::size_t> groupOf;
            for (const Job& job : jobs) {
                const std::string folder = fs::path(job.input).lexically_normal().parent_path();
                groupOf.push_back(folders.emplace(folder, folders.size()).first->second);
            }
            if (folders.size() > kPaletteCount) {
                report.tooManyFolders = folders.size();
                return report;
            }
            groups = quantiseGroups(pictures, groupOf, transparent, error, request.threads);
        } else {
            groups = choosePaletteGroups(pictures, request.paletteGroups, transparent, error,
                                         request.threads);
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

    report.mappingPath = inFolder(directory, kImportMappingName);
    report.mappingFailed =
        !mapping.empty() &&
        !writeBytes(
            report.mappingPath,
            std::span(reinterpret_cast<const std::uint8_t*>(mapping.data()), mapping.size()));
    return report;
}

} // namespace pixva
