// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli header: "pixva.h" for the resource's directory, as F8 writes it.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"

#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "header RESOURCE";
} // namespace

int runHeader(const Arguments& args) {
    const auto parsed = parseArguments(args, {});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.size() != 1)
        return usageError("header needs exactly one resource", kUsage);

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    if (!session->store.writeCHeader(session->state.imageCount)) {
        std::cerr << "pixva-cli: " << kCHeaderName << " could not be written\n";
        return kExitFailed;
    }
    session->feedback.showMessage(MessageCode::HeaderWritten, {});
    return kExitOk;
}

} // namespace pixva::cli
