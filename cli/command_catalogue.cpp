// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli catalogue: the archive as a web page with one PNG per image, for a browser.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "platform/files/file_paths.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/catalogue.hpp"
#include "resource/manifest.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "catalogue RESOURCE -o DIR [--title TEXT]";

/// DIR as a directory: made when it does not exist (its parent must), refused when it is
/// anything else. `made` tells whether this call made it.
bool catalogueFolder(const std::string& folder, bool& made) {
    made = ::mkdir(folder.c_str(), 0777) == 0;
    if (made)
        return true;
    const int failure = errno;
    std::error_code error;
    if (failure == EEXIST && std::filesystem::is_directory(folder, error))
        return true;
    std::cerr << "pixva-cli: " << printable(folder)
              << (failure == EEXIST ? " is no directory"
                                    : std::string(": ") + std::strerror(failure))
              << "\n";
    return false;
}
} // namespace

int runCatalogue(const Arguments& args) {
    const auto parsed = parseArguments(args, {}, {"-o", "--title"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.size() != 1)
        return usageError("catalogue needs one resource", kUsage);
    const auto output = parsed->values.find("-o");
    if (output == parsed->values.end() || output->second.empty())
        return usageError("catalogue needs -o DIR", kUsage);
    const std::string& folder = output->second;
    const std::string& resource = parsed->positional[0];

    auto session = std::make_unique<CliSession>();
    if (!session->load(resource))
        return kExitFailed;
    // A manifest that cannot be read only costs the original names and the groups.
    const std::string resourceFolder = std::filesystem::path(resource).parent_path().string();
    const ManifestRead manifest = readFolderManifest(resourceFolder.empty() ? "." : resourceFolder);
    if (!manifest.manifest)
        std::cerr << "pixva-cli: " << printable(manifest.error) << "; no groups shown\n";
    CatalogueRequest request;
    const auto title = parsed->values.find("--title");
    request.title = title != parsed->values.end() && !title->second.empty()
                        ? title->second
                        : std::filesystem::path(resource).filename().string();
    request.manifest = manifest.manifest ? &*manifest.manifest : nullptr;
    bool madeFolder = false;
    if (!catalogueFolder(folder, madeFolder))
        return kExitFailed;

    // The files are named by the catalogue, never by the archive; a link planted at one is
    // replaced, not written through.
    ReplacingBatch batch(TemporaryName::NoneWhereOffered, kReplacingBatchBound,
                         LinkAtTarget::Replace);
    std::string failedFile;
    std::set<std::string> namesWritten;
    const auto keep = [&](const std::string& name, std::span<const std::uint8_t> bytes) {
        namesWritten.insert(name);
        const std::string target = folder + "/" + name;
        const bool added = batch.add(target, bytes, [&failedFile, target](bool written) {
            if (!written && failedFile.empty())
                failedFile = target;
        });
        if (!added && failedFile.empty())
            failedFile = target;
        return added;
    };
    const CatalogueReport report = writeCatalogue(session->archive, request, keep);
    const bool committed = report.fault == CatalogueFault::None && batch.commit();
    // A refused catalogue leaves no empty folder of its own behind.
    if (!committed && madeFolder && batch.pending() == 0)
        ::rmdir(folder.c_str());
    switch (report.fault) {
    case CatalogueFault::None:
        break;
    case CatalogueFault::CannotOpen:
        return reportAccess(*session, AccessFault::CannotOpen);
    case CatalogueFault::Changed:
        return reportChanged(*session);
    case CatalogueFault::Busy:
        return reportBusy(session->resourceName);
    case CatalogueFault::MissingFrame:
        std::cerr << "pixva-cli: the animation group " << printable(report.groupCheck.missingGroup)
                  << " names " << printable(report.groupCheck.missingBitmap)
                  << ", which the resource lacks; no catalogue written\n";
        return kExitFailed;
    case CatalogueFault::Encoder:
        std::cerr << "pixva-cli: an image could not be encoded; no catalogue written\n";
        return kExitFailed;
    case CatalogueFault::Write:
        break;
    }
    if (!committed || !failedFile.empty()) {
        std::cerr << "pixva-cli: " << printable(failedFile.empty() ? folder : failedFile)
                  << " could not be written; the catalogue is incomplete\n";
        return kExitFailed;
    }
    // Images of an earlier catalogue of more rows would lie about this one.
    for (const std::string& name : fileNamesIn(folder))
        if (isCatalogueImageFile(name) && !namesWritten.contains(name))
            removeFile(folder + "/" + name);
    std::cout << printable(folder + "/" + kCatalogueIndex) << ": " << report.images
              << (report.images == 1 ? " image" : " images");
    if (report.damaged > 0)
        std::cout << ", " << report.damaged << " damaged";
    std::cout << ", " << report.groups << (report.groups == 1 ? " animation" : " animations")
              << "\n";
    if (report.damaged > 0)
        std::cerr << "pixva-cli: " << report.damaged
                  << (report.damaged == 1 ? " image is" : " images are")
                  << " damaged and shown without a picture\n";
    return kExitOk;
}

} // namespace pixva::cli
