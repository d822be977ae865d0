// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli build: what F2 does, in the directory given with -C, and an account of every file.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/json_output.hpp"
#include "cli/named_images.hpp"
#include "platform/cp437.hpp"
#include "platform/directory_search.hpp"
#include "platform/files/file_paths.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/files/folder_watch.hpp"
#include "resource/bitmap_list.hpp"
#include "resource/builder.hpp"
#include "resource/error_log.hpp"
#include "resource/file_name_case.hpp"
#include "resource/manifest.hpp"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string_view>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "build RESOURCE [--hires] [--no-log] [--no-sort] "
                               "[--match-palettes] [--strict] [--json] [--deps FILE] [--watch]";

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// Where a name stands in a rule: make takes a '%' in a target for a pattern, and a '|' among
/// the prerequisites for the start of order-only ones.
enum class RulePlace { Target, Prerequisite };

/// A variable of the dependency file that stands for '=', which make would otherwise take for
/// an assignment; defined only where a name needs it.
constexpr std::string_view kEqualsVariable = "pixva_equals";

/// A file name as make reads it at `place`: '$' doubled, '=' through kEqualsVariable, blanks,
/// '#', ':', the wildcards and the place's own special character escaped, and the backslashes
/// before an escape or at the end doubled. Nothing for a name make cannot read in a rule: one
/// with control characters or ';', or one that begins with '~', which make takes for a home
/// folder even after "./".
std::optional<std::string> makeWord(std::string_view name, RulePlace place) {
    const auto escaped = [place](char c) {
        switch (c) {
        case ' ':
        case '#':
        case ':':
        case '*':
        case '?':
        case '[':
        case ']':
            return true;
        case '%':
            return place == RulePlace::Target;
        case '|':
            return place == RulePlace::Prerequisite;
        default:
            return false;
        }
    };
    if (name.starts_with('~'))
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ';')
            return std::nullopt;
        if (c == '\\') {
            const std::size_t end = std::min(name.find_first_not_of('\\', i), name.size());
            const std::size_t run = end - i;
            out.append(end == name.size() || escaped(name[end]) ? 2 * run : run, '\\');
            i = end - 1;
        } else if (c == '$') {
            out += "$$";
        } else if (c == '=') {
            out += "$(";
            out += kEqualsVariable;
            out += ')';
        } else {
            if (escaped(c))
                out.push_back('\\');
            out.push_back(c);
        }
    }
    return out;
}

/// The rule a compiler's dependency file would hold: the resource depends on every bitmap
/// packed, and each bitmap has an empty rule so that removing one does not stop make. On a
/// name make cannot read, that name and no rule.
struct DependencyRule {
    std::string text;
    std::string unwritable;
};

DependencyRule dependencyRule(const std::string& folder, const std::string& resource,
                              const std::vector<std::string>& packed) {
    const std::string start = folder.empty() ? "." : folder;
    DependencyRule rule;
    const auto word = [&](const std::string& name, RulePlace place) {
        const std::optional<std::string> written = makeWord(name, place);
        if (!written && rule.unwritable.empty())
            rule.unwritable = name;
        return written.value_or(std::string());
    };
    // Make runs in the directory the tool was started in and reads the names from there.
    std::vector<std::string> bitmaps;
    bitmaps.reserve(packed.size());
    for (const std::string& name : packed)
        bitmaps.push_back(seenFromStartFolder(start, name));
    std::string& text = rule.text;
    text = word(seenFromStartFolder(start, resource), RulePlace::Target) + ":";
    for (const std::string& bitmap : bitmaps)
        text += " " + word(bitmap, RulePlace::Prerequisite);
    text += "\n";
    for (const std::string& bitmap : bitmaps)
        text += "\n" + word(bitmap, RulePlace::Target) + ":\n";
    if (!rule.unwritable.empty())
        rule.text.clear();
    else if (text.find(std::string("$(") + std::string(kEqualsVariable) + ")") != std::string::npos)
        text.insert(0, std::string(kEqualsVariable) + " := =\n");
    return rule;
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
    const auto names = [](const std::vector<std::string>& files) {
        Json list = Json::array();
        for (const std::string& file : files)
            list.push_back(utf8Json(file));
        return list;
    };
    Json refused = Json::array();
    for (const auto& refusal : outcome.refused) {
        Json reasons = Json::array();
        for (const BitmapFault& fault : refusal.faults)
            reasons.push_back(cp437Json(faultText(fault)));
        refused.push_back({{"file", utf8Json(refusal.fileName)}, {"reasons", std::move(reasons)}});
    }
    Json document = {{"file", utf8Json(resource)},
                     {"written", outcome.replaced()},
                     {"packed", names(outcome.packed)},
                     {"refused", std::move(refused)},
                     {"past_limit", names(outcome.pastLimit)}};
    if (misfits) {
        // Only with --match-palettes: the images left on palette 0 for want of a slot.
        Json misfitNames = Json::array();
        for (const std::string& name : *misfits)
            misfitNames.push_back(cp437Json(name));
        document["palette_misfits"] = std::move(misfitNames);
        if (!misfits->empty())
            document["hint"] = kPaletteHint;
    }
    return jsonDocument(document,
                        {{"packed", "refused", "past_limit", "palette_misfits", "hint"}, false});
}
} // namespace

namespace {
/// `name` as given on the command line for the directory the tool was started in, as seen from
/// the working directory.
std::string fromStartFolder(const StartFolders& folders, const std::string& name) {
    if (folders.given.empty() || name.starts_with('/') || folders.started.empty())
        return name;
    return folders.started + "/" + name;
}

/// One build as the command line asks for it; the exit status.
int buildOnce(const ParsedArguments& arguments, const StartFolders& folders) {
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
        if (parsed->values.count("--deps")) {
            const std::string& depsFile = parsed->values.at("--deps");
            const DependencyRule rule =
                dependencyRule(folders.given, resource, dependencies(outcome.packed));
            if (!rule.unwritable.empty()) {
                failure = printable(rule.unwritable) + " cannot be named in a Makefile rule; " +
                          printable(depsFile) + " not written";
                status = kExitFailed;
            } else if (!writeWholeFile(fromStartFolder(folders, depsFile), rule.text)) {
                failure = "cannot write " + printable(depsFile);
                status = kExitFailed;
            }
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

int runBuild(const Arguments& args, const StartFolders& folders) {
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
        return buildOnce(*parsed, folders);

    // Watching: a build now and one after every change; a failed build keeps the archive it
    // would have replaced, and the watch goes on until Ctrl+C.
    FolderWatch watch(".");
    if (!watch.isOpen()) {
        std::cerr << "pixva-cli: cannot watch the folder for changes\n";
        return kExitFailed;
    }
    int status = buildOnce(*parsed, folders);
    for (;;) {
        std::cout.flush();
        switch (watch.waitForChange(isBuildInput)) {
        case FolderWatch::Wait::Changed:
            status = buildOnce(*parsed, folders);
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
