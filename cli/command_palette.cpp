// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli palette: a new palette number for named images, as F5 gives it.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "resource/palette_assignment.hpp"

#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {
// Gives one palette number to a list of named images, and with --copy also fills that bank slot
// from a bitmap. The arguments are checked first, then the resource is loaded and the names are
// resolved to directory rows, so a bad digit or an unresolved name ends the command before
// anything is assigned. The rows are then assigned one by one against the same session, whose
// stamp and palettes are brought up to date from the report before the next call.
constexpr const char* kUsage = "palette RESOURCE NUMBER NAME... [--copy]";

/// The lines the interactive program shows in its message box while it assigns.
void sayFault(const PaletteReport& report) {
    switch (report.fault) {
    case PaletteFault::None:
        if (report.copied)
            sayLine(Said::PaletteCopied, report.bitmapName);
        break;
    case PaletteFault::NotWritable:
        sayLine(Said::NotLoaded);
        break;
    case PaletteFault::NameNotPlain:
    case PaletteFault::BitmapMissing:
        sayLine(Said::FileNotFound);
        break;
    case PaletteFault::WrongBitmap:
        sayLine(Said::WrongBitmapFormat);
        break;
    // Changed and Busy do not get this far, because runPalette returns on them first. The others
    // print nothing here and leave the user with the line runPalette writes after this call.
    case PaletteFault::InvalidNumber:
    case PaletteFault::CannotOpen:
    case PaletteFault::Changed:
    case PaletteFault::Busy:
    case PaletteFault::Damaged:
    case PaletteFault::WriteFailed:
        break;
    }
}
} // namespace

int runPalette(const Arguments& args) {
    const auto parsed = parseArguments(args, {"--copy"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.size() < 3)
        return usageError("palette needs a resource, a number and at least one name", kUsage);
    const std::string& number = parsed->positional[1];
    if (number.size() != 1 || number[0] < '0' || number[0] > '9') {
        std::cerr << saidText(Said::PaletteInvalid) << "\n";
        return usageError("the palette number is one digit, 0 to 9", kUsage);
    }
    const auto paletteNumber = static_cast<std::uint8_t>(number[0] - '0');

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    const std::vector<std::string> names(parsed->positional.begin() + 2, parsed->positional.end());
    const auto rows = findNamedImages(*session, names);
    if (!rows)
        return kExitFailed;

    // One failed image makes the whole command fail: later successes do not set this back to
    // kExitOk.
    int status = kExitOk;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const std::uint16_t row = (*rows)[i];
        PaletteRequest request;
        request.image = session->archive.rows[row];
        request.number = paletteNumber;
        // The images share one bank slot, so a single copy serves them: "palette R 3 A B --copy"
        // asks for the copy with A only, and B just gets number 3.
        request.copyFromBitmap = i == 0 && parsed->has("--copy");
        request.limits = sizeLimitsFor(session->archive.hiRes);
        const PaletteReport report = assignPalette(session->archive, request);
        // The next pass hands this archive to assignPalette again, so it must carry the stamp of
        // the latest assignment and not the one from loading.
        if (report.stamp)
            session->archive.stamp = report.stamp;
        if (report.copied)
            session->archive.palettes[paletteNumber] = *report.copied;
        if (report.fault == PaletteFault::Changed || report.fault == PaletteFault::Busy) {
            if (i == 0)
                return report.fault == PaletteFault::Changed ? reportChanged(*session)
                                                             : reportBusy(session->resourceName);
            // The images before this one may have their number: "nothing" would be untrue.
            std::cerr << "pixva-cli: " << printable(session->resourceName)
                      << (report.fault == PaletteFault::Changed
                              ? " has changed since it was read; "
                              : " is being changed by another process; ")
                      << imageNameUtf8(*session, row)
                      << " and the images after it keep their palette\n";
            return kExitFailed;
        }
        if (report.unlocked && i == 0)
            warnUnlocked(*session);
        sayFault(report);
        // Tested ahead of assigned() so that a missing bitmap ends in a failed status even though
        // the number was given. The loop still goes on to the next image, unlike after Changed or
        // Busy.
        if (report.fault == PaletteFault::BitmapMissing) {
            // The number was assigned, but the bitmap to copy from was missing.
            std::cerr << "pixva-cli: palette of " << imageNameUtf8(*session, row)
                      << " not copied; its number is " << int{paletteNumber} << "\n";
            status = kExitFailed;
        } else if (report.assigned()) {
            sayLine(Said::PaletteTaken, nameText(request.image.name));
        } else {
            std::cerr << "pixva-cli: palette of " << imageNameUtf8(*session, row)
                      << " not fully assigned\n";
            status = kExitFailed;
        }
    }
    return status;
}

} // namespace pixva::cli
