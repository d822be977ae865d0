// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/importer.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/colour_rounding.hpp"
#include "resource/dos_names.hpp"
#include "resource/file_name_case.hpp"
#include "resource/format.hpp"
#include "resource/manifest.hpp"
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
namespace fs = std::filesystem;

/// An input, or a frame cut from it, and what becomes of it.
struct Job {
    std::string input;
    std::string output;    // DOS name, upper case
    std::string source;    // relative to the output folder
    std::string name;      // the original name: the stem, with the frame number when sliced
    int slice = -1;        // the frame of a sliced source
    std::string animation; // the animation it is a frame of
    int frame = -1;
    Picture picture;
    std::vector<std::uint8_t> rgba; // for quantising or remapping
    std::vector<std::uint8_t> indices;
    std::array<Rgb8, 256> palette{};
    AlphaCounts counts;
    std::optional<std::size_t> paletteGroup; // the palette shared with the others of its group
    /// Its pixels wait for a palette shared with other pictures: they are read again then.
    bool waits = false;
};

/// Gives a buffer's memory back; assigning {} would keep its capacity.
template <typename T> void release(std::vector<T>& buffer) {
    std::vector<T>().swap(buffer);
}

/// A picture's pixels as the quantiser takes them: red, green, blue, alpha, after `rule`.
std::vector<std::uint8_t> quantiserPixels(Picture& picture, const AlphaRule& rule,
                                          AlphaCounts& counts) {
    std::vector<std::uint8_t> rgba =
        picture.indexed ? indexedToRgba(picture) : std::move(picture.rgba);
    release(picture.indices);
    release(picture.rgba);
    counts = applyAlphaRule(rgba, rule);
    return rgba;
}

/// The pictures of the jobs that wait for shared palettes, read again from their files when
/// their pixels are needed: one input at a time is held, with the frames cut from it.
class WaitingPictures final : public PictureSource {
  public:
    WaitingPictures(const std::vector<Job>& jobs, const ImportRequest& request)
        : jobs_(jobs), request_(request) {
        for (std::size_t k = 0; k < jobs.size(); ++k)
            if (jobs[k].waits)
                waiting_.push_back(k);
    }
    std::size_t size() const override { return waiting_.size(); }
    /// The job of picture `p`.
    std::size_t job(std::size_t p) const { return waiting_[p]; }

    std::optional<RgbaPicture> load(std::size_t p, std::string& error) override {
        const Job& job = jobs_[waiting_[p]];
        if (job.input != heldInput_) {
            heldInput_.clear();
            frames_.clear();
            auto picture = readPicture(job.input, request_.slice ? kSheetLimits : PictureLimits{});
            if (!picture) {
                error = job.input + " cannot be read again: " + picture.error;
                return std::nullopt;
            }
            if (request_.slice) {
                SliceReport cut = slicePicture(*picture, *request_.slice);
                frames_ = std::move(cut.frames);
            } else {
                frames_.push_back(std::move(*picture));
            }
            heldInput_ = job.input;
        }
        const std::size_t frame = job.slice < 0 ? 0 : static_cast<std::size_t>(job.slice);
        if (frame >= frames_.size() || frames_[frame].width != job.picture.width ||
            frames_[frame].height != job.picture.height) {
            error = job.input + " changed while it was imported";
            return std::nullopt;
        }
        Picture copy = frames_[frame];
        AlphaCounts counts;
        rgba_ = quantiserPixels(copy, request_.alphaRule, counts);
        return RgbaPicture{job.picture.width, job.picture.height, rgba_};
    }

  private:
    const std::vector<Job>& jobs_;
    const ImportRequest& request_;
    std::vector<std::size_t> waiting_;
    std::string heldInput_;
    std::vector<Picture> frames_;
    std::vector<std::uint8_t> rgba_;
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
void groupNumberedPictures(std::vector<ManifestImage>& images) {
    std::map<std::string, std::vector<ManifestImage*>> groups;
    for (ManifestImage& image : images) {
        const std::string& name = image.name;
        const std::size_t digits = name.find_last_not_of("0123456789");
        if (image.slice >= 0 || digits == std::string::npos || digits + 1 == name.size() ||
            digits == 0 || (name[digits] != '_' && name[digits] != '-') ||
            name.size() - digits - 1 > 5)
            continue;
        image.frame = std::stoi(name.substr(digits + 1));
        groups[name.substr(0, digits)].push_back(&image);
    }
    for (auto& [base, members] : groups)
        for (ManifestImage* image : members) {
            if (members.size() > 1)
                image->group = base;
            else
                image->frame = -1;
        }
}

/// The jobs of one input: the whole picture, or the frames kept of a strip or sheet, numbered
/// in reading order as one animation. Empty, with the reason, when it cannot be cut.
std::vector<Job> jobsOf(const std::string& input, const std::string& source, Picture picture,
                        const std::optional<SliceRequest>& slice, std::string& error) {
    const std::string stem = fs::path(input).stem().string();
    std::vector<Job> jobs;
    if (!slice) {
        Job job;
        job.input = input;
        job.source = source;
        job.name = stem;
        job.picture = std::move(picture);
        jobs.push_back(std::move(job));
        return jobs;
    }
    SliceReport cut = slicePicture(picture, *slice);
    if (!cut.error.empty()) {
        error = cut.error;
        return jobs;
    }
    for (std::size_t k = 0; k < cut.frames.size(); ++k) {
        Job job;
        job.input = input;
        job.source = source;
        job.name = stem + "-" + std::to_string(k);
        job.slice = static_cast<int>(k);
        job.animation = stem;
        job.frame = static_cast<int>(k);
        job.picture = std::move(cut.frames[k]);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

/// Whether both names lead to one existing file.
bool isSameFile(const std::string& one, const std::string& other) {
    std::error_code error;
    return fs::equivalent(one, resolveExistingFile(other), error);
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

    // A manifest that cannot be read whole is left as it is, and nothing is imported.
    ManifestRead read = readFolderManifest(directory);
    if (read.manifest && read.error.empty())
        read.error = missingManifestBitmap(*read.manifest, directory);
    if (!read.error.empty()) {
        report.manifestFault = read.error;
        return report;
    }
    Manifest& manifest = *read.manifest;
    std::vector<ManifestImage> written; // the manifest's entries of this call, in order
    // The palette group of the manifest: named after the first bitmap written with the palette.
    std::map<std::string, std::string> paletteGroupNames;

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
            release(job.picture.indices);
            job.indices = std::move(mapped.indices);
            job.palette = mapped.palette;
            job.counts = mapped.counts;
            return false;
        }
        job.rgba = quantiserPixels(job.picture, alphaRule, job.counts);
        if (request.palette) {
            job.indices = remapToPalette({job.picture.width, job.picture.height, job.rgba},
                                         *request.palette, transparent);
            job.palette = *request.palette;
            release(job.rgba);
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
            release(group[k]->rgba);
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
        release(job.indices);
        // A file of the name in other letter case is the one replaced, as on a DOS disk.
        const std::string target = resolveExistingFile(inFolder(directory, job.output));
        // The name comes from the image's: a link planted at it is replaced, not written through.
        if (!writeBytes(target, bytes, LinkAtTarget::Replace)) {
            refused.push_back({job.input, "cannot write " + target});
            return;
        }
        report.imported.push_back({job.input, job.output, job.paletteGroup, job.counts});
        report.total += job.counts;

        ManifestImage image;
        image.bitmap = job.output;
        image.source = job.source;
        image.name = job.name;
        image.slice = job.slice;
        image.group = job.animation;
        image.frame = job.frame;
        image.transparent = transparent;
        if (request.hotspot)
            image.hotspot =
                resolveHotspot(*request.hotspot, static_cast<std::uint16_t>(job.picture.width),
                               static_cast<std::uint16_t>(job.picture.height));
        else if (const ManifestImage* known = manifest.findSource(job.source, job.slice))
            image.hotspot = known->hotspot; // one edited by hand stays
        if (job.paletteGroup)
            image.palette = static_cast<int>(*job.paletteGroup);
        // Bitmaps of one group were given one palette: the one named, or one quantised.
        const std::string key = request.palette    ? std::string()
                                : shared           ? std::string("shared")
                                : job.paletteGroup ? "palette " + std::to_string(*job.paletteGroup)
                                                   : "source " + job.source;
        image.paletteGroup =
            request.palette ? request.paletteName
                            : paletteGroupNames.emplace(key, fs::path(job.output).stem().string())
                                  .first->second;
        written.push_back(std::move(image));
    };

    // Names are chosen in the order of the inputs, for the pictures that can be read: a source
    // the manifest knows keeps its bitmap, a new one gets a name no bitmap of the folder or the
    // manifest has. Each picture with a palette of its own (the frames of a strip or sheet
    // share one) is written before the next is read; pictures that share palettes wait for
    // the others, without their decoded copies.
    const bool streaming = !shared && !grouped;
    std::vector<Job> jobs;
    std::vector<PictureHistogram> histograms; // of the jobs that wait, grouped
    std::optional<ColourCounts> sharedCounts;
    if (shared && !grouped)
        sharedCounts.emplace();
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
        std::vector<Job> named;
        for (Job& job : frames) {
            if (const ManifestImage* known = manifest.findSource(job.source, job.slice)) {
                job.output = known->bitmap;
                const std::string target = inFolder(directory, job.output);
                if (!request.force && !findFileIgnoringCase(target).empty()) {
                    refused.push_back({input, target + " exists (--force replaces it)"});
                    continue;
                }
            } else if (const std::string own = readableDosBase(job.name) + ".BMP";
                       job.slice < 0 && isSameFile(input, inFolder(directory, own))) {
                // A bitmap of the folder itself: a copy under another name would be packed
                // twice, so it is only ever replaced, and only when asked.
                job.output = own;
                if (!request.force) {
                    refused.push_back(
                        {input, inFolder(directory, own) + " exists (--force replaces it)"});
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
            named.push_back(std::move(job));
        }
        if (!streaming) {
            // Only what the palettes are made from is kept: the colours counted for one shared
            // palette, or each picture's histogram for choosing groups.
            for (Job& job : named) {
                if (prepare(job)) {
                    const RgbaPicture pixels{job.picture.width, job.picture.height, job.rgba};
                    if (grouped)
                        histograms.push_back(histogramOf(pixels));
                    else
                        sharedCounts->add(pixels);
                    release(job.rgba);
                    job.waits = true;
                }
                jobs.push_back(std::move(job));
            }
            continue;
        }
        std::vector<Job*> toQuantise;
        for (Job& job : named)
            if (prepare(job))
                toQuantise.push_back(&job);
        if (!toQuantise.empty())
            quantise(toQuantise);
        for (Job& job : named)
            write(job);
    }

    // The pictures that waited are read again, one at a time, and mapped to their palette.
    WaitingPictures waiting(jobs, request);
    std::optional<PaletteGroups> groups;
    std::optional<QuantisedPalette> sharedPalette;
    std::string error;
    if (grouped && waiting.size() != 0) {
        if (request.groupByFolder) {
            std::map<std::string, std::size_t> folders;
            std::vector<std::size_t> groupOf;
            for (std::size_t p = 0; p < waiting.size(); ++p) {
                const std::string folder =
                    fs::path(jobs[waiting.job(p)].input).lexically_normal().parent_path();
                groupOf.push_back(folders.emplace(folder, folders.size()).first->second);
            }
            if (folders.size() > kPaletteCount) {
                report.tooManyFolders = folders.size();
                return report;
            }
            groups =
                quantiseGroups(waiting, histograms, groupOf, transparent, error, request.threads);
        } else {
            groups = choosePaletteGroups(waiting, histograms, request.paletteGroups, transparent,
                                         error, request.threads);
        }
    } else if (sharedCounts && waiting.size() != 0) {
        sharedPalette =
            quantiseColours(std::move(*sharedCounts), transparent, error, request.threads);
    }
    if (waiting.size() != 0 && !groups && !sharedPalette)
        for (std::size_t p = 0; p < waiting.size(); ++p) {
            Job& job = jobs[waiting.job(p)];
            refused.push_back({job.input, error});
            job.output.clear();
        }
    for (std::size_t k = 0, p = 0; k < jobs.size(); ++k) {
        Job& job = jobs[k];
        if (job.waits && !job.output.empty()) {
            const std::optional<RgbaPicture> picture = waiting.load(p, error);
            std::optional<std::vector<std::uint8_t>> indices;
            if (picture && groups)
                indices = indicesOf(*groups, p, *picture, transparent, error);
            else if (picture)
                indices = sharedPalette->indicesOf(*picture, error);
            if (!indices) {
                refused.push_back({job.input, error});
                job.output.clear();
            } else if (groups) {
                job.paletteGroup = groups->groupOf[p];
                job.palette = groups->palettes[groups->groupOf[p]];
            } else {
                job.palette = sharedPalette->colours();
            }
            if (indices)
                job.indices = std::move(*indices);
        }
        p += job.waits ? 1 : 0;
        write(job);
    }

    if (written.empty())
        return report;
    groupNumberedPictures(written);
    for (ManifestImage& image : written) {
        const ManifestImage* known = manifest.findSource(image.source, image.slice);
        if (image.group.empty() && known) { // a frame imported again alone stays in its group
            image.group = known->group;
            image.frame = known->frame;
        }
        manifest.put(std::move(image));
    }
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
