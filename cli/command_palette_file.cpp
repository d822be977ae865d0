// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli palette-export and palette-import: one bank slot as a GIMP, JASC or PNG palette
// file, and back.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/palette_assignment.hpp"
#include "resource/palette_file.hpp"

#include <iostream>
#include <memory>
#include <optional>

namespace pixva::cli {

namespace {
// Moves one palette between a resource's bank and a separate palette file, in either direction.
// Export widens the chosen slot and writes it in the format that the target's name selects; import
// decodes the source file, narrows its colours and replaces the slot in the resource. Both settle
// what can be checked without the resource before they load it, so a bad slot, file name or
// palette file is reported with the resource untouched.
constexpr const char* kExportUsage = "palette-export RESOURCE SLOT FILE.gpl|FILE.pal|FILE.png";
constexpr const char* kImportUsage = "palette-import RESOURCE SLOT FILE";

// Exactly one digit is taken, which keeps the result within the ten slots: "3" gives 3, while
// "10", "03" and an empty text give nullopt.
std::optional<std::uint8_t> slotOf(const std::string& text) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    return static_cast<std::uint8_t>(text[0] - '0');
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    FileStream file(path, "rb");
    if (!file)
        return std::nullopt;
    // The size is checked before the buffer is allocated, so a huge file costs no memory. Too
    // large and unreadable both come back as nullopt, and the caller prints the same message for
    // them.
    const std::uint64_t size = file.size();
    // A palette file of any of the formats is a few kilobytes.
    if (size > 1024 * 1024)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(bytes))
        return std::nullopt;
    return bytes;
}
} // namespace

int runPaletteExport(const Arguments& args) {
    const auto parsed = parseArguments(args, {});
    if (!parsed)
        return usageError("bad arguments", kExportUsage);
    if (parsed->positional.size() != 3)
        return usageError("palette-export needs a resource, a slot and a file", kExportUsage);
    const auto slot = slotOf(parsed->positional[1]);
    if (!slot)
        return usageError("the slot is one digit, 0 to 9", kExportUsage);
    const std::string& target = parsed->positional[2];
    const auto format = paletteFormatOf(target);
    if (!format)
        return usageError("the file name ends in .gpl, .pal or .png", kExportUsage);

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    const auto colours = widenPalette(session->archive.palettes[*slot]);
    const std::vector<std::uint8_t> bytes =
        encodePaletteFile(*format, colours, "PixelVaultMaker palette " + parsed->positional[1]);
    ReplacingFile file(target);
    // The order matters: evaluation stops at the first failure, so commit() runs only after the
    // encoder produced bytes and the write succeeded. An empty result from the encoder counts as a
    // failure too.
    if (bytes.empty() || !file.isOpen() || !file.stream().write(bytes) || !file.commit()) {
        std::cerr << "pixva-cli: " << printable(target) << " could not be written\n";
        return kExitFailed;
    }
    return kExitOk;
}

int runPaletteImport(const Arguments& args) {
    const auto parsed = parseArguments(args, {});
    if (!parsed)
        return usageError("bad arguments", kImportUsage);
    if (parsed->positional.size() != 3)
        return usageError("palette-import needs a resource, a slot and a file", kImportUsage);
    const auto slot = slotOf(parsed->positional[1]);
    if (!slot)
        return usageError("the slot is one digit, 0 to 9", kImportUsage);
    const std::string& source = parsed->positional[2];
    const auto bytes = readWholeFile(source);
    if (!bytes) {
        std::cerr << "pixva-cli: " << printable(source) << " cannot be read\n";
        return kExitFailed;
    }
    const auto colours = decodePaletteFile(*bytes);
    if (!colours) {
        std::cerr << "pixva-cli: " << printable(source) << ": " << colours.error << "\n";
        return kExitFailed;
    }

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    const PaletteReport report = replacePalette(session->archive, *slot, narrowPalette(*colours));
    // Changed and Busy have reports of their own and are taken first; the last fault test below
    // covers the rest with one general message. The unlocked warning comes between them, so it is
    // given even when the import then ends in such a fault.
    if (report.fault == PaletteFault::Changed)
        return reportChanged(*session);
    if (report.fault == PaletteFault::Busy)
        return reportBusy(session->resourceName);
    if (report.unlocked)
        warnUnlocked(*session);
    if (report.fault != PaletteFault::None) {
        std::cerr << "pixva-cli: palette " << printable(parsed->positional[1]) << " of "
                  << printable(parsed->positional[0]) << " could not be written\n";
        return kExitFailed;
    }
    // A short palette is accepted: a file of 16 colours still replaces the whole slot, leaves 240
    // entries black and ends with kExitOk after this note.
    if (colours->size() < 256)
        std::cerr << "pixva-cli: " << printable(source) << " holds " << colours->size()
                  << " colours; the others are black\n";
    return kExitOk;
}

} // namespace pixva::cli
