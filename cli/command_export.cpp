// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli export: images written back as bitmaps, as F7 writes them.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"

#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "export RESOURCE [NAME...]";
} // namespace

int runExport(const Arguments& args) {
    const auto parsed = parseArguments(args, {});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.empty())
        return usageError("export needs a resource", kUsage);

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    const std::vector<std::string> names(parsed->positional.begin() + 1, parsed->positional.end());
    const auto rows =
        names.empty() ? std::optional(allImages(*session)) : findNamedImages(*session, names);
    if (!rows)
        return kExitFailed;

    int status = kExitOk;
    for (const std::uint16_t row : *rows) {
        if (!session->store.exportBitmap(session->state.resourceName,
                                         session->state.nameTable[row].offset)) {
            std::cerr << "pixva-cli: " << imageNameUtf8(*session, row) << " not exported\n";
            status = kExitFailed;
        }
    }
    return status;
}

} // namespace pixva::cli
