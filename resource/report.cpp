// SPDX-License-Identifier: GPL-3.0-or-later
// Print report: the resource's directory and image headers as printer text.

#include "platform/cp437_literal.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/printer.hpp"
#include "resource/archive_check.hpp"
#include "resource/decimal_text.hpp"
#include "resource/file_name_case.hpp"
#include "resource/image_block.hpp"
#include "resource/resource_store.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace pixva {

namespace {
constexpr std::uint16_t kPrintedPause = 200;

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

std::string ResourceStore::reportText(const std::string& fileName, bool all,
                                      std::uint16_t imageCount, std::string_view shownName) {
    const std::size_t rows = std::min<std::size_t>(imageCount, kDirectoryRows);
    std::string text;
    text.reserve(std::string_view(kTitle).size() + fileName.size() + shownName.size() +
                 kLongestLine * (rows + 1));
    text += kTitle;
    text += "Resourcen-Name: ";
    appendWithoutControlBytes(text, shownName.empty() ? std::string_view(fileName) : shownName);
    text += "   Anzahl Bilder: ";
    appendDecimal(text, imageCount);
    text += "\n\r\n\r";
    // Opened once for all rows; a file that cannot be opened shows every row damaged, and a
    // row never shows what an earlier row read.
    FileStream resource(resolveExistingFile(fileName), "rb");
    BlockHeaderReader headers(resource, resource.size());
    lastReportDamage.clear();
    for (std::uint16_t row = 0; row < rows; ++row) {
        if (!all && marks_[row] == 0)
            continue;
        const ImageBlock block = readableBlock(headers, names_[row].offset);
        if (block.usable()) {
            imageHeader = block.header;
            appendImageLine(text, row, names_[row], imageHeader);
        } else {
            imageHeader.clear();
            appendDamagedLine(text, row, names_[row]);
            lastReportDamage.push_back({row, block.fault});
        }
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
