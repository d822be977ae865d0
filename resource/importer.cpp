// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/importer.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/file_name_case.hpp"
#include "resource/picture.hpp"
#include "resource/quantiser.hpp"

#include <algorithm>
#include <filesystem>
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
    // Read everything and choose every name first: nothing is written when the call is bad.
    std::vector<Job> jobs;
    std::vector<ImportReport::Refused>& refused = report.refused;
    std::set<std::string> taken;
    for (const std::string& input : request.inputs) {
        auto picture = readPicture(input);
        if (!picture) {
            refused.push_back({input, picture.error});
            continue;
        }
        Job job{input, {}, std::move(*picture), {}, {}, {}};
        job.output = uniqueBase(dosBase(input), taken) + ".BMP";
        const std::string target = inFolder(request.directory, job.output);
        if (!request.force && (fileExists(target) || !findFileIgnoringCase(target).empty())) {
            refused.push_back({input, target + " exists (--force replaces it)"});
            continue;
        }
        jobs.push_back(std::move(job));
    }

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
    if (request.shared && !toQuantise.empty())
        quantise(toQuantise);
    else
        for (Job* job : toQuantise)
            quantise({job});

    std::string mapping;
    for (const Job& job : jobs) {
        if (job.output.empty())
            continue;
        const auto bytes =
            encodeIndexedBitmap(job.picture.width, job.picture.height, job.indices, job.palette);
        // A file of the name in other letter case is the one replaced, as on a DOS disk.
        const std::string target = resolveExistingFile(inFolder(request.directory, job.output));
        // The name comes from the image's: a link planted at it is replaced, not written through.
        if (!writeBytes(target, bytes, LinkAtTarget::Replace)) {
            refused.push_back({job.input, "cannot write " + target});
            continue;
        }
        report.imported.push_back({job.input, job.output});
        mapping += job.input + " -> " + job.output + "\n";
    }
    report.mappingPath = inFolder(request.directory, kImportMappingName);
    report.mappingFailed =
        !mapping.empty() &&
        !writeBytes(
            report.mappingPath,
            std::span(reinterpret_cast<const std::uint8_t*>(mapping.data()), mapping.size()));
    return report;
}

} // namespace pixva
