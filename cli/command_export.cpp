// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli export: images written back as bitmaps, as F7 writes them, or into another folder,
// as indexed PNGs, or only where no file of the name exists.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "resource/bitmap_export.hpp"
#include "resource/file_name_case.hpp"
#include "resource/manifest.hpp"

#include <filesystem>
#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "export RESOURCE [NAME...] [-o DIR] [--png [--transparent INDEX]] "
                               "[--force|--no-clobber]";
} // namespace

int runExport(const Arguments& args) {
    const auto parsed =
        parseArguments(args, {"--png", "--no-clobber", "--force"}, {"-o", "--transparent"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.empty())
        return usageError("export needs a resource", kUsage);
    ExportChoices choices;
    choices.png = parsed->has("--png");
    if (parsed->has("--force") && parsed->has("--no-clobber"))
        return usageError("--force and --no-clobber exclude each other", kUsage);
    // A file that differs is replaced only when asked; --no-clobber says the default.
    const bool force = parsed->has("--force");
    choices.keepExisting = !force;
    choices.identicalIsDone = true;
    if (const auto index = parsed->values.find("--transparent"); index != parsed->values.end()) {
        choices.transparentIndex = byteNumber(index->second);
        if (!choices.transparentIndex)
            return usageError("the transparent index is a number from 0 to 255", kUsage);
        if (!choices.png)
            return usageError("--transparent needs --png: a bitmap has no transparency", kUsage);
    }
    if (const auto dir = parsed->values.find("-o"); dir != parsed->values.end()) {
        std::error_code error;
        if (!std::filesystem::is_directory(dir->second, error)) {
            std::cerr << "pixva-cli: " << printable(dir->second) << " is no directory\n";
            return kExitFailed;
        }
        choices.directory = dir->second;
    }

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    const std::vector<std::string> names(parsed->positional.begin() + 1, parsed->positional.end());
    const auto rows =
        names.empty() ? std::optional(allImages(*session)) : findNamedImages(*session, names);
    if (!rows)
        return kExitFailed;

    // The bitmaps an import made into this folder: replacing them is said once at the end.
    const ManifestRead manifest =
        readFolderManifest(choices.directory.empty() ? "." : choices.directory);
    std::vector<std::string> replacedSources;
    const auto importedSource = [&](std::uint16_t row) -> const ManifestImage* {
        const std::string name = nameText(session->archive.rows[row].name);
        const std::string leaf = choices.png ? name + ".png" : bitmapFileName(name);
        const std::string path = choices.directory.empty() ? leaf : choices.directory + "/" + leaf;
        if (!force || choices.png || !manifest.manifest || findFileIgnoringCase(path).empty())
            return nullptr;
        return manifest.manifest->findBitmap(name + ".BMP");
    };

    int status = kExitOk;
    bool changedSaid = false;
    bool busySaid = false;
    BitmapExporter exporter(session->archive, choices);
    for (const std::uint16_t row : *rows) {
        const ManifestImage* imported = importedSource(row);
        const std::string source = imported ? imported->source : std::string();
        // Reported once known; a written file only once it is on the disk.
        exporter.exportImage(
            session->archive.rows[row], [&, row, source](const ExportOutcome& outcome) {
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
