// SPDX-License-Identifier: GPL-3.0-or-later
// Print report: the resource's directory and image headers as printer text.

#include "resource/report.hpp"

#include "platform/cp437_literal.hpp"
#include "platform/printer.hpp"
#include "resource/archive_check.hpp"
#include "resource/decimal_text.hpp"
#include "resource/image_block.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace pixva {

namespace {
// The report goes to the printer as a binary stream: lines end with line feed, carriage return.
constexpr const char* kTitle =
    "################# PixelVaultMaker V2.20  Resourcen-Info #################\n\r\n\r";

// Longer than any line: nine name bytes, numbers of at most ten digits, the labels.
constexpr std::size_t kLongestLine = 96;

/// The line up to the offset, which every row has.
void appendRowStart(std::string& text, std::size_t row, const NameRow& entry) {
    text += "Nr.:";
    appendDecimal(text, row + 1, 4);
    // A name reaches the printer without control bytes, which would move its head.
    const std::string_view name = nameView(entry.name);
    text.append(2 + (name.size() < 8 ? 8 - name.size() : 0), ' ');
    appendWithoutControlBytes(text, name);
    text += "  Offs:";
    appendDecimal(text, entry.offset, 10);
}

void appendImageLine(std::string& text, std::size_t row, const NameRow& entry,
                     const ImageHeader& header) {
    appendRowStart(text, row, entry);
    text += "  Pal:";
    appendDecimal(text, header.paletteNumber, 1);
    text += "  Pixel:";
    appendDecimal(text, header.pixelCount, 6);
    text += "  X:";
    appendDecimal(text, header.width, 4);
    text += "  Y:";
    appendDecimal(text, header.height, 4);
    text += "\n\r";
}

/// A row whose pixels no reader can take: no header values, which would pass for an image.
void appendDamagedLine(std::string& text, std::size_t row, const NameRow& entry) {
    appendRowStart(text, row, entry);
    text += "  Block beschädigt!\n\r"_cp437;
}

} // namespace

ReportText reportText(const Archive& archive, const ReportRequest& request) {
    ReportText report;
    // Opened once for all rows; a file that cannot be opened shows every row damaged, and a
    // row never shows what an earlier row read.
    OpenedArchive opened = openHeldArchive(archive, Access::ReadMany);
    if (opened.fault == AccessFault::Changed || opened.fault == AccessFault::Busy) {
        report.fault = opened.fault;
        return report;
    }
    const std::size_t rows = std::min<std::size_t>(archive.imageCount, kDirectoryRows);
    std::string& text = report.text;
    text.reserve(std::string_view(kTitle).size() + request.shownName.size() +
                 kLongestLine * (rows + 1));
    text += kTitle;
    text += "Resourcen-Name: ";
    appendWithoutControlBytes(text, request.shownName);
    text += "   Anzahl Bilder: ";
    appendDecimal(text, archive.imageCount);
    text += "\n\r\n\r";
    BlockHeaderReader headers(opened.file, opened.file ? opened.file.size() : 0);
    for (std::size_t row = 0; row < rows; ++row) {
        if (request.marked && (*request.marked)[row] == 0)
            continue;
        const NameRow& entry = archive.rows[row];
        const ImageBlock block = readableBlock(headers, entry.offset);
        if (block.usable()) {
            appendImageLine(text, row, entry, block.header);
        } else {
            appendDamagedLine(text, row, entry);
            report.damaged.push_back({static_cast<std::uint16_t>(row), block.fault});
        }
    }
    return report;
}

PrintFault printReport(Printer& printer, const Archive& archive, const ReportRequest& request) {
    if (!printer.ready())
        return PrintFault::NotReady;
    const ReportText report = reportText(archive, request);
    if (report.fault == AccessFault::Changed)
        return PrintFault::Changed;
    if (report.fault == AccessFault::Busy)
        return PrintFault::Busy;
    return printer.print(report.text) ? PrintFault::None : PrintFault::Failed;
}

PrintFault printReportText(Printer& printer, const std::string& text) {
    if (!printer.ready())
        return PrintFault::NotReady;
    return printer.print(text) ? PrintFault::None : PrintFault::Failed;
}

} // namespace pixva
