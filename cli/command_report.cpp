// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli report: the printed report's bytes, on stdout or to the printer, as F6 makes them.

#include "cli/archive_faults.hpp"
#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "platform/cp437.hpp"
#include "resource/file_name_case.hpp"

#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "report RESOURCE [NAME...] [--print]";

/// Names on stderr every reported row that no reader can take; true when there was one.
bool nameDamagedRows(const CliSession& session, FileStream& file, std::uint64_t size, bool all) {
    BlockHeaderReader headers(file, size);
    bool damaged = false;
    for (std::uint16_t row = 0; row < session.state.imageCount; ++row) {
        if (!all && session.state.marks[row] == 0)
            continue;
        const ImageBlock block = readableBlock(headers, session.state.nameTable[row].offset);
        if (!block.usable()) {
            nameDamagedRow(session, row, block.fault);
            damaged = true;
        }
    }
    return damaged;
}
} // namespace

int runReport(const Arguments& args) {
    const auto parsed = parseArguments(args, {"--print"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.empty())
        return usageError("report needs a resource", kUsage);

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    FileStream file(resolveExistingFile(parsed->positional[0]), "rb");
    if (!file) {
        std::cerr << messageText(MessageCode::NotLoaded) << "\n";
        return kExitFailed;
    }
    const std::uint64_t size = file.size();
    if (!headAccepted(parsed->positional[0], file, size))
        return kExitFailed;
    const std::vector<std::string> names(parsed->positional.begin() + 1, parsed->positional.end());
    const auto rows = findNamedImages(*session, names);
    if (!rows)
        return kExitFailed;
    // Named images are reported as if they were the marked ones.
    for (const std::uint16_t row : *rows)
        session->state.marks[row] = 1;
    const bool all = names.empty();
    // The report goes out whole, damaged rows marked in it; the status says they were there.
    const int status = nameDamagedRows(*session, file, size, all) ? kExitFailed : kExitOk;

    const std::string& resource = session->state.resourceName;
    // The report is CP437 throughout; the name typed here is UTF-8.
    const std::string shown = utf8ToCp437(resource);
    if (parsed->has("--print"))
        return session->store.printReport(resource, all, session->state.imageCount, shown)
                   ? status
                   : kExitFailed;
    const std::string text =
        session->store.reportText(resource, all, session->state.imageCount, shown);
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    return std::cout ? status : kExitFailed;
}

} // namespace pixva::cli
