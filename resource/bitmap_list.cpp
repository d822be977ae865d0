// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/bitmap_list.hpp"

#include "platform/cp437_literal.hpp"
#include "resource/bitmap_pixels.hpp"
#include "resource/colour_table.hpp"
#include "resource/file_stream.hpp"
#include "resource/format.hpp"
#include "resource/resource_store.hpp"

#include <algorithm>
#include <cstring>

namespace pixva {

namespace {
constexpr std::size_t kDosBaseLength = 8;
constexpr std::size_t kDosExtensionLength = 3;
constexpr std::size_t kDosNameLength = 12;
constexpr std::string_view kNotDosName = "Dateiname ist kein DOS-Name (8.3)!";

/// Characters DOS never allows in a file name, besides blanks and control codes.
bool isReservedDosCharacter(char c) {
    return std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}
} // namespace

bool isDosFileName(std::string_view name) {
    if (name.empty() || name.size() > kDosNameLength)
        return false;
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > kDosBaseLength || extension.size() > kDosExtensionLength)
        return false;
    const auto valid = [](char c) {
        return c > ' ' && c < 0x7F && c != '.' && !isReservedDosCharacter(c);
    };
    return std::all_of(base.begin(), base.end(), valid) &&
           std::all_of(extension.begin(), extension.end(), valid);
}

std::uint16_t BitmapList::scan(ResourceStore& store, std::string_view excludedName) {
    std::uint16_t count = 0;
    const std::string excluded(excludedName);
    const auto excludedIdentity = fileIdentity(excluded);
    for (const FoundFile& found : search_.find("*.bmp")) {
        if (count == kDirectoryRows)
            break; // further files are neither opened nor logged
        if (found.name == excluded ||
            (excludedIdentity && fileIdentity(found.name) == excludedIdentity))
            continue;
        if (!isDosFileName(found.name)) {
            store.logRejectedFile(found.name, kNotDosName);
            continue;
        }
        FileStream file(found.name, "rb");
        if (!file)
            continue; // unreadable files are skipped without a log entry
        // All zero for a file shorter than a header: it never borrows the previous file's.
        const BmpHeader header = readBitmapHeader(file).value_or(BmpHeader{});
        if (!isAcceptableBitmap(header, store.maxWidth(), store.maxHeight())) {
            store.logRejectedBitmap(found.name, header);
        } else if (const PixelFault fault = checkBitmapPixels(file, header);
                   fault != PixelFault::None) {
            // A build would have to invent the missing pixels.
            store.logRejectedFile(found.name, pixelFaultReason(fault));
        } else {
            FileName& row = fileNames_[count++];
            row.fill(0);
            std::copy(found.name.begin(), found.name.end(), row.begin());
        }
    }
    if (store.options().sortByName == 1) {
        // Byte-wise, case-sensitive, bytes as unsigned values (strcmp compares that way).
        std::sort(fileNames_.begin(), fileNames_.begin() + count,
                  [](const FileName& a, const FileName& b) {
                      return std::strcmp(a.data(), b.data()) < 0;
                  });
    }
    return count;
}

std::string BitmapList::fileName(std::size_t row) const {
    if (row >= fileNames_.size())
        return {};
    const FileName& name = fileNames_[row];
    return std::string(name.data(), strnlen(name.data(), name.size()));
}

} // namespace pixva
