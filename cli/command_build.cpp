// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli build: what F2 does, in the directory given with -C, and an account of every file.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/json_text.hpp"
#include "cli/named_images.hpp"
#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/files/folder_watch.hpp"
#include "resource/bitmap_list.hpp"
#include "resource/builder.hpp"
#include "resource/error_log.hpp"
#include "resource/file_name_case.hpp"
#include "resource/manifest.hpp"

#include <iostream>
#include <sstream>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "build RESOURCE [--hires] [--no-log] [--no-sort] "
                               "[--match-palettes] [--strict] [--json] [--deps FILE] [--watch]";

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// A file name as make reads it in a rule: blanks, '#', ':' and '\' escaped, '$' doubled.
std::string makeWord(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (c == '$')
            out += "$$";
        else if (c == ' ' || c == '\t' || c == '#' || c == ':' || c == '\\')
            out += std::string("\\") + c;
        else
            out.push_back(c);
    }
    return out;
}

/// What leads from the directory the tool was started in to a file of the -C folder: make runs
/// there and reads the rule with its own directory as the base.
std::string startFolderPrefix(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder == ".")
        return {};
    return folder == "/" ? folder : folder + "/";
}

std::string seenFromStart(const std::string& prefix, const std::string& name) {
    return name.starts_with('/') ? name : prefix + name;
}

/// The rule a compiler's dependency file would hold: the resource depends on every bitmap
/// packed, and each bitmap has an empty rule so that removing one does not stop make.
std::string dependencyRule(const std::string& folder, const std::string& resource,
                           const std::vector<std::string>& packed) {
    const std::string prefix = startFolderPrefix(folder);
    std::string text = makeWord(seenFromStart(prefix, resource)) + ":";
    for (const std::string& name : packed)
        text += " " + makeWord(prefix + name);
    text += "\n";
    for (const std::string& name : packed)
        text += "\n" + makeWord(prefix + name) + ":\n";
    return text;
}

/// The packed bitmaps and the manifest, whose hotspots the archive holds too.
std::vector<std::string> dependencies(std::vector<std::string> packed) {
    if (fileExists(kManifestName))
        packed.push_back(kManifestName);
    return packed;
}

bool writeWholeFile(const std::string& path, const std::string& text) {
    ReplacingFile file(resolveExistingFile(path));
    if (!file.isOpen())
        return false;
    return file.stream().write(
               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) &&
           file.commit();
}

constexpr const char* kPaletteHint =
    "import --palettes N makes at most N palettes, chosen so that each picture fits one";

std::string buildJson(const std::string& resource, const BuildReport& outcome,
                      const std::vector<std::string>* misfits) {
    std::ostringstream out;
    out << "{\"file\": " << jsonString(resource)
        << ", \"written\": " << (outcome.replaced() ? "true" : "false") << ",\n \"packed\": [";
    for (std::size_t i = 0; i < outcome.packed.size(); ++i)
        out << (i ? ", " : "") << jsonString(outcome.packed[i]);
    out << "],\n \"refused\": [";
    for (std::size_t i = 0; i < outcome.refused.size(); ++i) {
        const auto& refusal = outcome.refused[i];
        out << (i ? ",\n  " : "\n  ") << "{\"file\": " << jsonString(refusal.fileName)
            << ", \"reasons\": [";
        for (std::size_t k = 0; k < refusal.faults.size(); ++k)
            out << (k ? ", " : "") << jsonString(cp437ToUtf8(faultText(refusal.faults[k])));
        out << "]}";
    }
    out << "],\n \"past_limit\": [";
    for (std::size_t i = 0; i < outcome.pastLimit.size(); ++i)
        out << (i ? ", " : "") << jsonString(outcome.pastLimit[i]);
    out << "]";
    if (misfits) {
        // Only with --match-palettes: the images left on palette 0 for want of a slot.
        out << ",\n \"palette_misfits\": [";
        for (std::size_t i = 0; i < misfits->size(); ++i)
            out << (i ? ", " : "") << jsonString(cp437ToUtf8((*misfits)[i]));
        out << "]";
        if (!misfits->empty())
            out << ",\n \"hint\": " << jsonString(kPaletteHint);
    }
    out << "}\n";
    return out.str();
}
} // namespace

namespace {
/// One build as the command line asks for it; the exit status.
int buildOnce(const ParsedArguments& arguments, const std::string& folder) {
    const ParsedArguments* parsed = &arguments;
    const std::string& resource = parsed->positional.front();

    // The builder replaces a file whose name differs only in letter case; look at that one.
    const std::string written = resolveExistingFile(resource);
    {
        // Before the scan: a target that cannot be replaced changes nothing, not even the log.
        ReplacingFile probe(written);
        if (!probe.isOpen()) {
            std::cerr << "pixva-cli: " << printable(resource) << " cannot be written\n"
                      << saidText(Said::NotCreated) << "\n";
            return kExitFailed;
        }
    }

    // A manifest that is bad or names a gone bitmap stops the build before anything changes.
    ManifestRead manifest = readFolderManifest(".");
    if (manifest.manifest && manifest.error.empty())
        manifest.error = missingManifestBitmap(*manifest.manifest, ".");
    if (!manifest.error.empty()) {
        std::cerr << "pixva-cli: " << printable(manifest.error) << "\n";
        return kExitFailed;
    }

    deleteErrorLog(); // as a program start does
    BuildRequest request;
    request.target = resource;
    request.options.hiRes = parsed->has("--hires") ? 1 : 0;
    request.options.logFile = parsed->has("--no-log") ? 0 : 1;
    request.options.sortByName = parsed->has("--no-sort") ? 0 : 1;
    request.matchPalettes = parsed->has("--match-palettes");
    request.keepTargetWhenEmpty = true;
    request.keepTargetWhenRefused = parsed->has("--strict");
    for (const ManifestImage& image : manifest.manifest->images)
        if (image.hotspot)
            request.hotspots[foldedName(image.bitmap)] = *image.hotspot;

    // Tells a failed write that left the old file from one that renamed the new file into place
    // and then could not sync its folder.
    const std::optional<FileIdentity> replacedFile = fileIdentity(written);
    const DirectorySearch search;
    const BitmapList bitmaps(search);
    StderrProgress progress;
    const BuildReport outcome = build(request, bitmaps, progress);
    progress.finish();
    const std::uint16_t count = outcome.archive.imageCount;
    const bool logged = request.options.logFile == 1 && fileExists(kErrorLogName);
    const std::string seeLog = logged ? std::string(" (see ") + kErrorLogName + ")" : "";

    if (parsed->has("--json"))
        std::cout << buildJson(resource, outcome,
                               request.matchPalettes ? &outcome.paletteMisfits : nullptr);
    const std::vector<std::string>& misfits = outcome.paletteMisfits;
    const bool strict = request.keepTargetWhenRefused;
    if (outcome.replaced() || strict)
        for (const std::string& name : misfits)
            std::cerr << "pixva-cli: no palette slot left for " << screenText(name)
                      << (outcome.replaced() ? "; it keeps palette 0\n" : "\n");
    if (!misfits.empty())
        std::cerr << "pixva-cli: hint: " << kPaletteHint << "\n";
    int status = kExitFailed;
    std::string failure;
    if (outcome.replaced()) {
        status = kExitOk;
        if (parsed->values.count("--deps") &&
            !writeWholeFile(parsed->values.at("--deps"),
                            dependencyRule(folder, resource, dependencies(outcome.packed)))) {
            failure = "cannot write " + printable(parsed->values.at("--deps"));
            status = kExitFailed;
        }
        if (!parsed->has("--json"))
            std::cout << printable(resource) << ": " << plural(count, "image", "images") << "\n";
    } else if (outcome.outcome == BuildOutcome::KeptRefused) {
        failure = std::string("--strict: ") +
                  (outcome.leftOut() == 0 ? "images lack a palette of their own; "
                                          : "files were refused; ") +
                  printable(resource) + " left as it was";
    } else if (outcome.outcome == BuildOutcome::Busy) {
        reportBusy(resource);
    } else if (outcome.outcome == BuildOutcome::WriteFailed) {
        const std::optional<FileIdentity> now = fileIdentity(written);
        failure = printable(resource) + " could not be written completely; " +
                  (now != replacedFile ? "the new file is in place but may not be on the disk"
                   : now               ? "the old file stays"
                                       : "nothing was written") +
                  "\n" + saidText(Said::NotCreated);
    } else {
        failure = "no image packed; " + printable(resource) +
                  (fileExists(written) ? " left as it was" : " not written");
    }
    std::cout.flush();
    if (!failure.empty())
        std::cerr << "pixva-cli: " << failure << "\n";
    if (!outcome.pastLimit.empty())
        std::cerr << "pixva-cli: warning: "
                  << plural(outcome.pastLimit.size(), "file was", "files were")
                  << " left out: a resource holds at most " << kDirectoryRows << " images" << seeLog
                  << "\n";
    // The closing line: what happened to every file the scan found.
    std::cerr << "pixva-cli: " << plural(outcome.packed.size(), "image", "images") << " packed, "
              << plural(outcome.refused.size(), "file", "files") << " refused"
              << (outcome.refused.empty() ? "" : seeLog) << ", " << outcome.pastLimit.size()
              << " past the limit"
              << (misfits.empty()
                      ? ""
                      : ", " + plural(misfits.size(), "image", "images") +
                            (misfits.size() == 1 ? " without a palette slot of its own"
                                                 : " without a palette slot of their own") +
                            seeLog)
              << "\n";
    return status;
}

/// A bitmap or the manifest: what a rebuild depends on. The archive, the log and the
/// temporaries written beside them are none.
bool isBuildInput(std::string_view name) {
    return name == kManifestName || (name.size() > 4 && name[0] != '.' &&
                                     foldedName(name.substr(name.size() - 4)) == ".BMP");
}
} // namespace

int runBuild(const Arguments& args, const std::string& folder) {
    const auto parsed = parseArguments(
        args,
        {"--hires", "--no-log", "--no-sort", "--match-palettes", "--strict", "--json", "--watch"},
        {"--deps"});
    if (!parsed) {
        std::cerr << "usage: pixva-cli [-C DIR] " << kUsage << "\n";
        return kExitUsage;
    }
    if (parsed->positional.size() != 1)
        return usageError(parsed->positional.empty() ? "build needs the name of the resource"
                                                     : "build takes exactly one resource name",
                          kUsage);
    if (!parsed->has("--watch"))
        return buildOnce(*parsed, folder);

    // Watching: a build now and one after every change; a failed build keeps the archive it
    // would have replaced, and the watch goes on until Ctrl+C.
    FolderWatch watch(".");
    if (!watch.isOpen()) {
        std::cerr << "pixva-cli: cannot watch the folder for changes\n";
        return kExitFailed;
    }
    int status = buildOnce(*parsed, folder);
    for (;;) {
        std::cout.flush();
        switch (watch.waitForChange(isBuildInput)) {
        case FolderWatch::Wait::Changed:
            status = buildOnce(*parsed, folder);
            break;
        case FolderWatch::Wait::Interrupted:
            return status;
        case FolderWatch::Wait::Failed:
            std::cerr << "pixva-cli: the watch of the folder failed\n";
            return kExitFailed;
        }
    }
}

} // namespace pixva::cli
