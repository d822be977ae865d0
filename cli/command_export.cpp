// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli export: images written back as bitmaps, as F7 writes them, or into another folder,
// as indexed PNGs, or only where no file of the name exists.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "resource/bitmap_export.hpp"

#include <filesystem>
#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {
constexpr const char* kUsage =
    "export RESOURCE [NAME...] [-o DIR] [--png [--transparent INDEX]] [--no-clobber]";
} // namespace

int runExport(const Arguments& args) {
    const auto parsed = parseArguments(args, {"--png", "--no-clobber"}, {"-o", "--transparent"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.empty())
        return usageError("export needs a resource", kUsage);
    ExportChoices choices;
    choices.png = parsed->has("--png");
    choices.keepExisting = parsed->has("--no-clobber");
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

    int status = kExitOk;
    bool changedSaid = false;
    bool busySaid = false;
    BitmapExporter exporter(session->archive, choices);
    for (const std::uint16_t row : *rows) {
        // Reported once known; a written file only once it is on the disk.
        exporter.exportImage(session->archive.rows[row], [&, row](const ExportOutcome& outcome) {
            const ExportResult result = outcome.result;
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
                          << " not exported: a file of its name exists\n";
                status = kExitFailed;
            } else if (result == ExportResult::Failed) {
                std::cerr << "pixva-cli: " << imageNameUtf8(*session, row) << " not exported\n";
                status = kExitFailed;
            }
        });
    }
    exporter.finish();
    return status;
}

} // namespace pixva::cli
