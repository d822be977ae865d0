// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli build: what F2 does, in the directory given with -C.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "resource/file_name_case.hpp"
#include "resource/file_stream.hpp"

#include <iostream>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "build RESOURCE [--hires] [--no-log] [--no-sort] [--match-palettes]";
} // namespace

int runBuild(const Arguments& args) {
    const auto parsed =
        parseArguments(args, {"--hires", "--no-log", "--no-sort", "--match-palettes"});
    if (!parsed) {
        std::cerr << "usage: pixva-cli [-C DIR] " << kUsage << "\n";
        return kExitUsage;
    }
    if (parsed->positional.size() != 1)
        return usageError(parsed->positional.empty() ? "build needs the name of the resource"
                                                     : "build takes exactly one resource name",
                          kUsage);
    const std::string& resource = parsed->positional.front();

    CliSession session;
    session.store.deleteErrorLog(); // as a program start does
    Options& options = session.state.options;
    options.hiRes = parsed->has("--hires") ? 1 : 0;
    options.logFile = parsed->has("--no-log") ? 0 : 1;
    options.sortByName = parsed->has("--no-sort") ? 0 : 1;
    session.store.applySizeLimits();
    session.store.matchPalettes = parsed->has("--match-palettes");

    // The builder replaces a file whose name differs only in letter case; look at that one.
    const std::string written = resolveExistingFile(resource);
    const auto before = fileIdentity(written);
    const std::uint16_t count = session.store.buildResource(resource);
    session.feedback.finishProgress();
    if (count > 0) {
        for (const std::string& name : session.store.paletteMisfits)
            std::cerr << "pixva-cli: no palette slot left for " << screenText(name)
                      << "; it keeps palette 0\n";
        std::cout << printable(resource) << ": " << count << (count == 1 ? " image\n" : " images\n");
        return kExitOk;
    }
    // A build without images still writes the head; a new file shows that it ran.
    const auto after = fileIdentity(written);
    if (after && after != before) {
        std::cerr << "pixva-cli: no acceptable bitmap; " << printable(resource)
                  << " holds no image";
        if (options.logFile == 1 && fileExists(kErrorLogName))
            std::cerr << " (see " << kErrorLogName << ")";
        std::cerr << "\n";
        return kExitFailed;
    }
    std::cerr << messageText(MessageCode::NotCreated) << "\n";
    return kExitFailed;
}

} // namespace pixva::cli
