// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli export: images written back as bitmaps, as F7 writes them, or into another folder,
// as indexed PNGs, or only where no file of the name exists; or an animation group as a GIF.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/libraries/gif_library.hpp"
#include "resource/animated_gif.hpp"
#include "resource/bitmap_export.hpp"
#include "resource/file_name_case.hpp"
#include "resource/image_pixels.hpp"
#include "resource/manifest.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {
// The text behind each usage error of this command. --apng is parsed by runExport but left out
// here, because it is refused there with a message of its own.
constexpr const char* kUsage = "export RESOURCE [NAME...] [-o DIR] [--png [--transparent INDEX]] "
                               "[--gif GROUP [--fps N]] [--force|--no-clobber]";

/// The frame rate of --fps, or the default.
std::optional<unsigned> framesPerSecond(const ParsedArguments& parsed) {
    // An absent option gives the default and a malformed one gives nothing, so the caller can
    // treat an empty result as a usage error.
    const auto given = parsed.values.find("--fps");
    if (given == parsed.values.end())
        return kDefaultAnimationFps;
    const std::string& text = given->second;
    // The length is limited before std::stoul runs, so the conversion sees one to three digits and
    // can neither throw nor overflow. "024" passes and is read as 24; "1000", "-5" and "2.5" are
    // refused here.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned fps = static_cast<unsigned>(std::stoul(text));
    // Three digits reach up to 999, so the range needs a test of its own; both bounds are allowed.
    if (fps < kMinAnimationFps || fps > kMaxAnimationFps)
        return std::nullopt;
    return fps;
}

/// Whether the file at `path` holds exactly `bytes`.
bool holdsExactly(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    // symlink_status does not follow links, so a link at the path counts as different even when
    // its target holds the same bytes. Comparing sizes first spares reading a file that cannot
    // match.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)) ||
        std::filesystem::file_size(path, error) != bytes.size() || error)
        return false;
    // The file can change or vanish after the size test, so opening and reading are checked again.
    // A failure counts as different, which makes the caller keep the file and report it.
    FileStream file(path, "rb");
    std::vector<std::uint8_t> held(bytes.size());
    return file.isOpen() && file.read(held) && held == bytes;
}

/// export --gif GROUP: the group of the manifest beside the resource, as GROUP.gif.
int exportAnimation(const std::string& resource, const std::string& group,
                    const std::string& directory, unsigned fps, bool force) {
    // The group becomes the file name GROUP.gif further down, so a name unfit for that is refused
    // before anything is loaded.
    if (!isPlainName(group))
        return usageError("the group " + printable(group) + " cannot be a file name", kUsage);
    if (!gifLibrary()) {
        std::cerr << "pixva-cli: export --gif cannot load " << kGifSoname
                  << ", which writes GIFs\n";
        return kExitFailed;
    }
    auto session = std::make_unique<CliSession>();
    if (!session->load(resource))
        return kExitFailed;
    // A resource given without a folder has an empty parent path, which is read as the current
    // folder: "art/GAME" looks for the manifest in "art", "GAME" in ".".
    const std::string folder = std::filesystem::path(resource).parent_path().string();
    const ManifestRead manifest = readFolderManifest(folder.empty() ? "." : folder);
    // The groups come from the manifest alone, so here, unlike in the catalogue, an unreadable one
    // ends the command.
    if (!manifest.manifest) {
        std::cerr << "pixva-cli: " << printable(manifest.error) << "\n";
        return kExitFailed;
    }
    // A frame the resource lacks is tested for before the group is searched, so that the message
    // names the missing bitmap instead of saying that there is no such group.
    const CheckedGroups checked =
        checkedAnimationGroups(*manifest.manifest, archiveImageNames(session->archive), group);
    if (!checked.missingGroup.empty()) {
        std::cerr << "pixva-cli: the animation group " << printable(group) << " names "
                  << printable(checked.missingBitmap) << ", which the resource lacks\n";
        return kExitFailed;
    }
    const auto found = std::find_if(checked.groups.begin(), checked.groups.end(),
                                    [&](const AnimationGroup& g) { return g.name == group; });
    if (found == checked.groups.end()) {
        std::cerr << "pixva-cli: no animation group " << printable(group) << " in "
                  << printable(inFolder(folder, kManifestName)) << "\n";
        return kExitFailed;
    }
    // The GIF is complete in memory before the target is looked at. The same bytes serve the
    // comparison with an existing file and the write, and a fault in making them leaves the target
    // untouched.
    const AnimationReport report = animatedGif(session->archive, *found, *manifest.manifest, fps);
    switch (report.fault) {
    case AnimationFault::None:
        break;
    case AnimationFault::CannotOpen:
        return reportAccess(*session, AccessFault::CannotOpen);
    case AnimationFault::Changed:
        return reportChanged(*session);
    case AnimationFault::Busy:
        return reportBusy(session->resourceName);
    case AnimationFault::Damaged:
        std::cerr << "pixva-cli: the frame " << screenText(report.frame) << " of "
                  << printable(group) << " is damaged; nothing exported\n";
        return kExitFailed;
    case AnimationFault::Encoder:
        std::cerr << "pixva-cli: " << printable(group) << " could not be encoded as a GIF\n";
        return kExitFailed;
    }
    const std::string target = inFolder(directory, group + ".gif");
    std::error_code error;
    // The link itself is examined, not what it points to, so a dangling link counts as an existing
    // file. So does a path whose status cannot be read, since that is not reported as not_found.
    const bool exists = std::filesystem::symlink_status(target, error).type() !=
                        std::filesystem::file_type::not_found;
    // Repeating an export whose result has not changed succeeds without writing or printing
    // anything. A file that differs is kept, and the exit status tells of it.
    if (exists && !force) {
        if (holdsExactly(target, report.gif))
            return kExitOk;
        std::cerr << "pixva-cli: " << printable(target)
                  << " not exported: a file of its name exists and differs; it is kept "
                     "(--force replaces it)\n";
        return kExitFailed;
    }
    // The name comes from the manifest: a link planted at it is replaced, not written through.
    ReplacingBatch batch(TemporaryName::NoneWhereOffered, 1, LinkAtTarget::Replace);
    // Stays false until the batch reports this file as written.
    bool written = false;
    // The existence test above and this write happen at different moments, so the rule for an
    // existing file is handed to the batch as well.
    const bool added = batch.add(
        target, report.gif, [&](bool done) { written = done; },
        force ? ReplacingBatch::Existing::Replace : ReplacingBatch::Existing::Keep);
    // The order matters: commit runs only when the file was accepted, and `written` is read only
    // after commit, when the callback has had its chance to set it.
    if (!added || !batch.commit() || !written) {
        std::cerr << "pixva-cli: " << printable(target) << " could not be written\n";
        return kExitFailed;
    }
    std::cout << printable(target) << ": " << found->rows.size()
              << (found->rows.size() == 1 ? " frame" : " frames") << " at " << fps
              << " per second\n";
    return kExitOk;
}
} // namespace

// Settles the options first, then either hands over to exportAnimation or sends the chosen rows
// through one BitmapExporter. A mistake in the options is answered before the resource is loaded.
// An image that fails does not stop the others; it only turns the exit status to failed.
int runExport(const Arguments& args) {
    // --apng is taken as a known option with a value so that it reaches its own explanation below
    // instead of ending as "bad arguments".
    const auto parsed = parseArguments(args, {"--png", "--no-clobber", "--force"},
                                       {"-o", "--transparent", "--gif", "--apng", "--fps"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.empty())
        return usageError("export needs a resource", kUsage);
    if (parsed->values.count("--apng") != 0) {
        // Debian's libpng writes no animation chunks.
        std::cerr << "pixva-cli: --apng is not available: this libpng cannot write animated "
                     "PNGs; --gif GROUP writes the animation as a GIF\n";
        return kExitFailed;
    }
    const bool animation = parsed->values.count("--gif") != 0;
    if (!animation && parsed->values.count("--fps") != 0)
        return usageError("--fps needs --gif", kUsage);
    ExportChoices choices;
    choices.png = parsed->has("--png");
    if (parsed->has("--force") && parsed->has("--no-clobber"))
        return usageError("--force and --no-clobber exclude each other", kUsage);
    // A file that differs is replaced only when asked; --no-clobber says the default.
    const bool force = parsed->has("--force");
    // An existing file is a failure only when it differs from what would be written; such a file
    // comes back as ExportResult::Exists.
    choices.keepExisting = !force;
    choices.identicalIsDone = true;
    // The value is checked before the pairing with --png: 300 is answered with the range either
    // way, while a valid 5 without --png is told that it needs --png.
    if (const auto index = parsed->values.find("--transparent"); index != parsed->values.end()) {
        choices.transparentIndex = byteNumber(index->second);
        if (!choices.transparentIndex)
            return usageError("the transparent index is a number from 0 to 255", kUsage);
        if (!choices.png)
            return usageError("--transparent needs --png: a bitmap has no transparency", kUsage);
    }
    // The folder must exist already; export makes none, unlike import. Without -o the directory
    // stays empty, which the paths below treat as the current folder.
    if (const auto dir = parsed->values.find("-o"); dir != parsed->values.end()) {
        std::error_code error;
        if (!std::filesystem::is_directory(dir->second, error)) {
            std::cerr << "pixva-cli: " << printable(dir->second) << " is no directory\n";
            return kExitFailed;
        }
        choices.directory = dir->second;
    }
    // --transparent needs no mention here: without --png it was refused above, and with --png it
    // is refused now.
    if (animation) {
        if (parsed->positional.size() > 1 || choices.png)
            return usageError("--gif exports a group: no NAME, no --png", kUsage);
        const std::optional<unsigned> fps = framesPerSecond(*parsed);
        if (!fps)
            return usageError("the frame rate is a number from " +
                                  std::to_string(kMinAnimationFps) + " to " +
                                  std::to_string(kMaxAnimationFps),
                              kUsage);
        return exportAnimation(parsed->positional[0], parsed->values.at("--gif"), choices.directory,
                               *fps, force);
    }

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    const std::vector<std::string> names(parsed->positional.begin() + 1, parsed->positional.end());
    // Without names each row is exported. When the lookup of names fails, the command ends before
    // the first image is written.
    const auto rows =
        names.empty() ? std::optional(allImages(*session)) : findNamedImages(*session, names);
    if (!rows)
        return kExitFailed;

    // The bitmaps an import made into this folder: replacing them is said once at the end.
    const ManifestRead manifest =
        readFolderManifest(choices.directory.empty() ? "." : choices.directory);
    // Filled by the callback for files reported as written, so the closing message names no source
    // whose bitmap was kept or failed.
    std::vector<std::string> replacedSources;
    // Finds the manifest entry of a bitmap that --force is about to replace. It has to be asked
    // before the export, because afterwards a file of that name is there in any case. PNGs, a
    // missing manifest and a name with no file in any letter case give null.
    const auto importedSource = [&](std::uint16_t row) -> const ManifestImage* {
        const std::string name = nameText(session->archive.rows[row].name);
        const std::string leaf = choices.png ? name + ".png" : bitmapFileName(name);
        const std::string path = choices.directory.empty() ? leaf : choices.directory + "/" + leaf;
        if (!force || choices.png || !manifest.manifest || findFileIgnoringCase(path).empty())
            return nullptr;
        return manifest.manifest->findBitmap(name + ".BMP");
    };

    int status = kExitOk;
    // A changed or busy resource can fail row after row, so each of the two messages is said once
    // while the status still fails.
    bool changedSaid = false;
    bool busySaid = false;
    // Declared after the variables its callbacks capture by reference, so that it is destroyed
    // before them.
    BitmapExporter exporter(session->archive, choices);
    for (const std::uint16_t row : *rows) {
        const ManifestImage* imported = importedSource(row);
        // Copied into a string and captured by value together with `row`, because the callback may
        // run after this turn of the loop has ended.
        const std::string source = imported ? imported->source : std::string();
        // Reported once known; a written file only once it is on the disk.
        exporter.exportImage(
            session->archive.rows[row], [&, row, source](const ExportOutcome& outcome) {
                // A result without a branch below prints nothing and leaves the status as it is.
                const ExportResult result = outcome.result;
                if (result == ExportResult::Written && !source.empty())
                    replacedSources.push_back(source);
                if (result == ExportResult::Written) {
                    sayLine(Said::Exported, outcome.file);
                } else if (result == ExportResult::Changed) {
                    if (!changedSaid)
                        reportChanged(*session);
                    changedSaid = true;
                    status = kExitFailed;
                } else if (result == ExportResult::Busy) {
                    if (!busySaid)
                        reportBusy(session->resourceName);
                    busySaid = true;
                    status = kExitFailed;
                } else if (result == ExportResult::Duplicate) {
                    sayLine(Said::DuplicateName, nameText(session->archive.rows[row].name));
                    status = kExitFailed;
                } else if (result == ExportResult::Exists) {
                    std::cerr << "pixva-cli: " << imageNameUtf8(*session, row)
                              << " not exported: a file of its name exists and differs; it is kept "
                                 "(--force replaces it)\n";
                    status = kExitFailed;
                } else if (result == ExportResult::Failed) {
                    std::cerr << "pixva-cli: " << imageNameUtf8(*session, row) << " not exported\n";
                    status = kExitFailed;
                }
            });
    }
    // Outcomes can arrive as late as this call, so `replacedSources` and `status` are read only
    // after it.
    exporter.finish();
    if (!replacedSources.empty()) {
        std::string list;
        for (const std::string& source : replacedSources)
            list += (list.empty() ? "" : ", ") + source;
        std::cerr << "pixva-cli: replaced the bitmaps imported from " << printable(list) << "\n";
    }
    return status;
}

} // namespace pixva::cli
