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
    {
        FileStream file(resolveExistingFile(parsed->positional[0]), "rb");
        if (!file) {
            std::cerr << messageText(MessageCode::NotLoaded) << "\n";
            return kExitFailed;
        }
        if (!headAccepted(parsed->positional[0], file, file.size()))
            return kExitFailed;
    }
    const std::vector<std::string> names(parsed->positional.begin() + 1, parsed->positional.end());
    const auto rows = findNamedImages(*session, names);
    if (!rows)
        return kExitFailed;
    // Named images are reported as if they were the marked ones.
    for (const std::uint16_t row : *rows)
        session->state.marks[row] = 1;
    const bool all = names.empty();

    const std::string& resource = session->state.resourceName;
    // The report is CP437 throughout; the name typed here is UTF-8.
    const std::string shown = utf8ToCp437(resource);
    // The report goes out whole, damaged rows marked in it; the status says they were there.
    const auto damaged = [&] {
        for (const ResourceStore::DamagedRow& d : session->store.lastReportDamage)
            nameDamagedRow(*session, d.row, d.fault);
        return !session->store.lastReportDamage.empty();
    };
    if (parsed->has("--print"))
        return session->store.printReport(resource, all, session->state.imageCount, shown) &&
                       !damaged()
                   ? kExitOk
                   : kExitFailed;
    const std::string text =
        session->store.reportText(resource, all, session->state.imageCount, shown);
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    return !damaged() && std::cout ? kExitOk : kExitFailed;
}

} // namespace pixva::cli
