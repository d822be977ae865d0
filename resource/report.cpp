// SPDX-License-Identifier: GPL-3.0-or-later
// Print report: the resource's directory and image headers as printer text.

#include "platform/printer.hpp"
#include "resource/file_name_case.hpp"
#include "resource/file_stream.hpp"
#include "resource/resource_store.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace pixva {

namespace {
constexpr std::uint16_t kPrintedPause = 200;

// The report goes to the printer as a binary stream: lines end with line feed, carriage return.
constexpr const char* kTitle =
    "################# PixelVaultMaker V2.20  Resourcen-Info #################\n\r\n\r";

std::string formatted(const char* format, auto... values) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(n, sizeof buffer - 1));
}

std::string imageLine(std::size_t row, const NameRow& entry, const ImageHeader& header) {
    // A name reaches the printer without control bytes, which would move its head.
    const std::string name = withoutControlBytes(nameText(entry.name));
    std::string line = formatted("Nr.:%4u", static_cast<unsigned>(row + 1));
    line += formatted("  %8s", name.c_str());
    line += formatted("  Offs:%10s", std::to_string(entry.offset).c_str());
    line += formatted("  Pal:%1u", static_cast<unsigned>(header.paletteNumber));
    line += formatted("  Pixel:%6s", std::to_string(header.pixelCount).c_str());
    line += formatted("  X:%4u", static_cast<unsigned>(header.width));
    line += formatted("  Y:%4u\n\r", static_cast<unsigned>(header.height));
    return line;
}

} // namespace

std::string ResourceStore::reportText(const std::string& fileName, bool all,
                                      std::uint16_t imageCount, std::string_view shownName) {
    std::string text = kTitle;
    text += "Resourcen-Name: " +
            withoutControlBytes(shownName.empty() ? fileName : std::string(shownName)) +
            "   Anzahl Bilder: " + std::to_string(imageCount) + "\n\r\n\r";
    // Opened once for all rows; a file that cannot be opened gives every row zeros, and a row
    // never shows what an earlier row read.
    FileStream resource(resolveExistingFile(fileName), "rb");
    const std::uint64_t fileSize = resource.size();
    const std::size_t rows = std::min<std::size_t>(imageCount, kDirectoryRows);
    for (std::size_t row = 0; row < rows; ++row) {
        if (!all && marks_[row] == 0)
            continue;
        readImageHeader(resource, fileSize, names_[row].offset);
        text += imageLine(row, names_[row], imageHeader);
    }
    return text;
}

bool ResourceStore::printReport(const std::string& fileName, bool all, std::uint16_t imageCount,
                                std::string_view shownName) {
    feedback_.showMessage(MessageCode::Printing, {});
    if (!printer_.ready()) {
        feedback_.showMessage(MessageCode::PrinterNotReady, {});
        return false;
    }
    if (!printer_.print(reportText(fileName, all, imageCount, shownName))) {
        feedback_.showMessage(MessageCode::PrinterNotReady, {});
        return false;
    }
    feedback_.pause(kPrintedPause);
    return true;
}

} // namespace pixva
