// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/importer.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/dos_names.hpp"
#include "resource/file_name_case.hpp"
#include "resource/manifest.hpp"
#include "resource/picture.hpp"
#include "resource/quantiser.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <span>

namespace pixva {

namespace {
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

/// The jobs of one input: the whole picture, or the frames kept of a strip or sheet, numbered
/// in reading order as one animation. Empty, with the reason, when it cannot be cut.
std::vector<Job> jobsOf(const std::string& input, const std::string& source, Picture picture,
                        const std::optional<SliceRequest>& slice, std::string& error) {
    const std::string stem = fs::path(input).stem().string();
    std::vector<Job> jobs;
    if (!slice) {
        jobs.push_back({input, {}, source, stem, -1, {}, -1, std::move(picture), {}, {}, {}});
        return jobs;
    }
    SliceReport cut = slicePicture(picture, *slice);
    if (!cut.error.empty()) {
        error = cut.error;
        return jobs;
    }
    for (std::size_t k = 0; k < cut.frames.size(); ++k) {
        const int number = static_cast<int>(k);
        jobs.push_back({input,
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
    return jobs;
}

bool writeBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                LinkAtTarget links = LinkAtTarget::Follow) {
    ReplacingFile file(path, TemporaryName::NoneWhereOffered, links);
    return file.isOpen() && file.stream().write(bytes) && file.commit();
}
} // namespace

ImportReport importPictures(const ImportRequest& request) {
    ImportReport report;
    const std::string& directory = request.directory;
    // A manifest that cannot be read whole is left as it is, and nothing is imported.
    ManifestRead read = readFolderManifest(directory);
    if (read.manifest && read.error.empty())
        read.error = missingManifestBitmap(*read.manifest, directory);
    if (!read.error.empty()) {
        report.manifestFault = read.error;
        return report;
    }
    Manifest& manifest = *read.manifest;

    // Read everything and choose every name first: nothing is written when the call is bad.
    std::vector<Job> jobs;
    std::vector<ImportReport::Refused>& refused = report.refused;
    std::set<std::string> taken, sources;
    const auto isTaken = [&](const std::string& base) {
        const std::string name = base + ".BMP";
        return taken.count(name) > 0 || manifest.findBitmap(name) != nullptr ||
               !findFileIgnoringCase(inFolder(directory, name)).empty();
    };
    for (const std::string& input : request.inputs) {
        auto picture = readPicture(input, request.slice ? kSheetLimits : PictureLimits{});
        if (!picture) {
            refused.push_back({input, picture.error});
            continue;
        }
        const std::string source = sourceInFolder(input, directory);
        if (!sources.insert(source).second) {
            refused.push_back({input, "given twice"});
            continue;
        }
        std::string error;
        std::vector<Job> frames = jobsOf(input, source, std::move(*picture), request.slice, error);
        if (!error.empty()) {
            refused.push_back({input, error});
            continue;
        }
        for (Job& job : frames) {
            if (const ManifestImage* known = manifest.findSource(job.source, job.slice)) {
                job.output = known->bitmap;
                const std::string target = inFolder(directory, job.output);
                if (!request.force && !findFileIgnoringCase(target).empty()) {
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
    const bool keepIndexed = !request.shared && !request.palette;
    std::vector<Job*> toQuantise;
    for (Job& job : jobs) {
        if (job.picture.indexed && keepIndexed) {
            job.indices = job.picture.indices;
            std::copy_n(job.picture.palette.begin(), job.picture.palette.size(),
                        job.palette.begin());
            continue;
        }
        job.rgba = job.picture.indexed ? indexedToRgba(job.picture) : job.picture.rgba;
        if (request.palette) {
            job.indices = remapToPalette({job.picture.width, job.picture.height, job.rgba},
                                         *request.palette, request.transparent);
            job.palette = *request.palette;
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
        const auto result = quantisePictures(pictures, request.transparent, error);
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
    if (request.shared && !toQuantise.empty()) {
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
        // The name comes from the image's: a link planted at it is replaced, not written through.
        if (!writeBytes(target, bytes, LinkAtTarget::Replace)) {
            refused.push_back({job.input, "cannot write " + target});
            continue;
        }
        report.imported.push_back({job.input, job.output});
        ManifestImage image;
        const ManifestImage* known = manifest.findSource(job.source, job.slice);
        image.slice = job.slice;
        image.group = job.group;
        image.frame = job.frame;
        if (job.group.empty() && known) { // a frame imported again alone stays in its group
            image.group = known->group;
            image.frame = known->frame;
        }
        if (request.hotspot)
            image.hotspot =
                resolveHotspot(*request.hotspot, static_cast<std::uint16_t>(job.picture.width),
                               static_cast<std::uint16_t>(job.picture.height));
        else if (known)
            image.hotspot = known->hotspot; // one edited by hand stays
        image.bitmap = job.output;
        image.source = job.source;
        image.name = job.name;
        image.transparent = request.transparent;
        // Bitmaps of one group were given one palette: the one named, or one quantised.
        image.paletteGroup =
            request.palette ? request.paletteName
            : request.shared
                ? sharedGroup
                : firstOfSource.emplace(job.source, fs::path(job.output).stem().string())
                      .first->second;
        manifest.put(std::move(image));
    }
    if (report.imported.empty())
        return report;
    // The manifest first: import.txt is only its listing.
    for (const auto& [name, text] :
         {std::pair{std::string(kManifestName), manifestText(manifest)},
          std::pair{std::string(kImportMappingName), importListing(manifest)}}) {
        report.mappingPath = inFolder(directory, name);
        if (!writeBytes(
                report.mappingPath,
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
            report.mappingFailed = true;
            break;
        }
    }
    return report;
}

} // namespace pixva
