// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of "pixva.log": one per bitmap a scan refused, CP437 text with DOS line ends.

#include "resource/resource_store.hpp"

#include "platform/cp437.hpp"
#include "platform/cp437_literal.hpp"
#include "platform/files/file_stream.hpp"

#include <string>

namespace pixva {

namespace {
/// The file name as a CP437 line fragment. Control characters become "?", so a hostile file
/// name cannot add lines of its own to the log.
std::string loggedName(const std::string& fileName) {
    return withoutControlBytes(utf8ToCp437(fileName));
}

constexpr std::string_view kPastLimitReason = "Mehr als 4000 Bilder: Datei bleibt draußen!"_cp437;

constexpr std::string_view kMisfitReason =
    "Keine eigene Palette mehr frei: Das Bild bekommt Palette 0!\n"
    "Mit pixva-cli import --palettes N entstehen höchstens N Paletten, die passen.\n"_cp437;

/// Appends one entry: the first line, the reasons, the closing empty line.
void appendEntry(const std::string& fileName, const std::string& reasons,
                 std::string_view what = " konnte nicht eingelesen werden!\n") {
    FileStream log(kErrorLogName, "at");
    if (!log)
        return; // a log that cannot be written loses the entry, nothing else
    std::string entry = "Datei " + loggedName(fileName) + std::string(what);
    entry += reasons;
    entry += "\n";
    log.writeText(entry);
    log.close();
}
} // namespace

bool ResourceStore::logRejectedBitmap(const std::string& fileName, const BmpHeader& header) {
    std::string reasons;
    if (header.bfType != kBitmapSignature) {
        reasons = "Dateikennung unbekannt!\n";
    } else if (!isKnownInfoHeaderSize(header.biSize)) {
        // The other fields cannot be told apart from whatever follows such a header.
        reasons = "Unbekannter Bitmap-Header: " + std::to_string(header.biSize) + " Byte!\n";
    } else {
        if (header.biBitCount != 8)
            reasons += "Falsche Farbtiefe: " + std::to_string(header.biBitCount) + " Bit!\n";
        if (header.biCompression != kUncompressed && header.biCompression != kRle8)
            reasons += "Kompression " + compressionName(header.biCompression) +
                       std::string(" wird nicht unterstützt!\n"_cp437);
        if (header.biCompression == kRle8 && isTopDown(header))
            reasons += "Komprimierte Bitmap ist von oben nach unten gespeichert!\n";
        if (header.biWidth > maxWidth_)
            reasons +=
                "Falsche Bildbreite: " + std::to_string(static_cast<std::int32_t>(header.biWidth)) +
                " Pixel breit!\n";
        // The height of rows stored top-down is the number of rows, not its negative.
        if (bitmapHeight(header) > maxHeight_)
            reasons += std::string("Falsche Bildhöhe: "_cp437) +
                       std::to_string(bitmapHeight(header)) + " Pixel hoch!\n";
    }
    lastBuild.refused.push_back({fileName, reasons});
    if (options_.logFile == 0)
        return false;
    appendEntry(fileName, reasons);
    return true;
}

bool ResourceStore::logRejectedFile(const std::string& fileName, std::string_view reason) {
    lastBuild.refused.push_back({fileName, std::string(reason) + "\n"});
    if (options_.logFile == 0)
        return false;
    appendEntry(fileName, std::string(reason) + "\n");
    return true;
}

bool ResourceStore::logFilePastLimit(const std::string& fileName) {
    lastBuild.pastLimit.push_back(fileName);
    if (options_.logFile == 0)
        return false;
    appendEntry(fileName, std::string(kPastLimitReason) + "\n");
    return true;
}

bool ResourceStore::logPaletteMisfit(const std::string& fileName) {
    if (options_.logFile == 0)
        return false;
    appendEntry(fileName, std::string(kMisfitReason), ":\n");
    return true;
}

} // namespace pixva
