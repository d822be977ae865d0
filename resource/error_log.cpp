// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/error_log.hpp"

#include "platform/cp437.hpp"
#include "platform/cp437_literal.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/file_name_case.hpp"

namespace pixva {

namespace {
// Writes the text log of bitmaps that a build refused, left out past its limit or packed with a
// palette not their own. logScan sends each file of a scan through appendLogEntry, which writes
// the text logEntry builds; appendPaletteMisfitEntry words its own entry. The log is opened and
// closed for each entry, and entries pile up until deleteErrorLog removes the file.
constexpr std::string_view kPaletteMisfitHint =
    "Mit pixva-cli import --palettes N entstehen höchstens N Paletten, die passen."_cp437;
} // namespace

void deleteErrorLog(const std::string& folder) {
    removeFile(inFolder(folder, kErrorLogName));
}

std::string logEntry(const std::string& fileName, const std::vector<BitmapFault>& faults) {
    // Control characters become "?", so a hostile file name cannot add lines of its own.
    std::string entry = "Datei " + withoutControlBytes(utf8ToCp437(fileName)) +
                        " konnte nicht eingelesen werden!\n";
    // A file without faults still gets its first line and the closing empty line.
    for (const BitmapFault& fault : faults)
        entry += faultText(fault) + "\n";
    entry += "\n";
    return entry;
}

void appendLogEntry(const std::string& folder, const std::string& fileName,
                    const std::vector<BitmapFault>& faults) {
    FileStream log(inFolder(folder, kErrorLogName), "at");
    if (!log)
        return;
    // writeText turns each "\n" into the DOS line end, so entries are built with plain "\n".
    log.writeText(logEntry(fileName, faults));
    log.close();
}

void logScan(const std::string& folder, const ScanReport& scan) {
    for (const Refusal& refusal : scan.refused)
        appendLogEntry(folder, refusal.fileName, refusal.faults);
    // These files carry no fault list of their own, so the one fault is supplied here.
    for (const std::string& fileName : scan.pastLimit)
        appendLogEntry(folder, fileName, {{BitmapFaultKind::PastLimit}});
}

void appendPaletteMisfitEntry(const std::string& folder, const std::string& fileName) {
    FileStream log(inFolder(folder, kErrorLogName), "at");
    if (!log)
        return;
    // logEntry does not fit here: its first line says that the file could not be read in, but this
    // bitmap was packed.
    log.writeText("Datei " + withoutControlBytes(utf8ToCp437(fileName)) + ":\n" +
                  faultText({BitmapFaultKind::NoPaletteSlot}) + "\n" +
                  std::string(kPaletteMisfitHint) + "\n\n");
    log.close();
}

} // namespace pixva
