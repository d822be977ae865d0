// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli report: the printed report's bytes, on stdout or to the printer, as F6 makes them.

#include "cli/archive_faults.hpp"
#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "platform/cp437.hpp"
#include "platform/printer.hpp"
#include "resource/report.hpp"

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
        // The games' reader's verdict on the head comes before any row is reported.
        OpenedArchive opened = openHeldArchive(session->archive, Access::Read);
        if (opened.fault != AccessFault::None)
            return reportAccess(*session, opened.fault);
        if (!headAccepted(session->resourceName, opened.file, opened.file.size()))
            return kExitFailed;
    }
    const std::vector<std::string> names(parsed->positional.begin() + 1, parsed->positional.end());
    const auto rows = findNamedImages(*session, names);
    if (!rows)
        return kExitFailed;
    // Named images are reported as if they were the marked ones.
    MarkSet marks{};
    for (const std::uint16_t row : *rows)
        marks[row] = 1;
    const bool all = names.empty();

    // The report is CP437 throughout; the name typed here is UTF-8.
    const std::string shown = utf8ToCp437(session->resourceName);
    const ReportRequest request{all ? nullptr : &marks, shown};
    std::unique_ptr<Printer> printer;
    if (parsed->has("--print")) {
        printer = makeConfiguredPrinter();
        sayLine(Said::Printing);
    }
    const ReportText report = reportText(session->archive, request);
    if (report.fault == AccessFault::Changed)
        return reportChanged(*session);
    if (report.fault == AccessFault::Busy)
        return reportBusy(session->resourceName);
    // The report goes out whole, damaged rows marked in it; the status says they were there.
    for (const DamagedRow& d : report.damaged)
        nameDamagedRow(*session, d.row, d.fault);
    const bool damaged = !report.damaged.empty();
    if (printer) {
        if (printReportText(*printer, report.text) == PrintFault::None)
            return damaged ? kExitFailed : kExitOk;
        sayLine(Said::PrinterNotReady);
        return kExitFailed;
    }
    const std::string& text = report.text;
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    return !damaged && std::cout ? kExitOk : kExitFailed;
}

} // namespace pixva::cli
