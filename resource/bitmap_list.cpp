// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/bitmap_list.hpp"

#include "platform/cp437_literal.hpp"
#include "resource/bitmap_pixels.hpp"
#include "resource/colour_table.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/format.hpp"
#include "resource/resource_store.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace pixva {

namespace {
constexpr std::size_t kDosBaseLength = 8;
constexpr std::size_t kDosExtensionLength = 3;
constexpr std::size_t kDosNameLength = 12;
constexpr std::string_view kNotDosName = "Dateiname ist kein DOS-Name (8.3)!";
constexpr std::string_view kSameDosName = "Gleicher DOS-Name wie ";
// One read takes the header and a colour table of 256 entries after any information header.
constexpr std::size_t kFirstReadBytes = 2048;

/// The name with the letters a to z in upper case, as DOS stores it.
std::string foldDosName(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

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

std::uint16_t BitmapList::scan(ResourceStore& store, std::string_view excludedName,
                               const std::function<void(const TakenBitmap&)>& onTaken) {
    std::uint16_t count = 0;
    const std::string excluded(excludedName);
    // Compared with what the search found out about each file, so no file is looked up twice.
    const auto excludedIdentity = fileIdentity(excluded);
    std::vector<FoundFile> found = search_.find("*.bmp");
    if (store.options().sortByName == 1) {
        // Sorted before the limit is applied, so the first 4000 names are the ones taken.
        // Byte-wise, case-sensitive, bytes as unsigned values (strcmp compares that way).
        std::stable_sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
            return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
        });
    }
    // The first spelling of each DOS name, by the name folded as DOS folds it.
    std::map<std::string, std::string> spellings;
    std::array<std::uint8_t, kFirstReadBytes> start{};
    Palette palette{};
    for (const FoundFile& file : found) {
        if (file.name == excluded ||
            (excludedIdentity && FileIdentity{file.device, file.inode} == *excludedIdentity))
            continue;
        if (count == kDirectoryRows) {
            store.logFilePastLimit(file.name);
            continue;
        }
        if (!isDosFileName(file.name)) {
            store.logRejectedFile(file.name, kNotDosName);
            continue;
        }
        // A spelling counts once its file is taken: a refused file keeps no name from another.
        const std::string folded = foldDosName(file.name);
        if (const auto first = spellings.find(folded); first != spellings.end()) {
            // Two spellings would give one image name twice and one exported file.
            store.logRejectedFile(file.name, std::string(kSameDosName) + first->second + "!");
            continue;
        }
        FileStream bitmap(file.name, "rb");
        if (!bitmap)
            continue; // unreadable files are skipped without a log entry
        // The size the search found, unless the file has become shorter since.
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(file.size, start.size()));
        const std::size_t got = bitmap.readSomeAt(0, std::span(start.data(), wanted));
        const std::uint64_t fileSize = got < wanted ? got : file.size;
        const std::span<const std::uint8_t> read(start.data(), got);
        // All zero for a file shorter than a header: it never borrows the previous file's.
        const BmpHeader header = decodeBitmapHeader(read).value_or(BmpHeader{});
        if (!isAcceptableBitmap(header, store.maxWidth(), store.maxHeight())) {
            store.logRejectedBitmap(file.name, header);
        } else if (const PixelFault fault = checkBitmapPixels(bitmap, header, fileSize);
                   fault != PixelFault::None) {
            // A build would have to invent the missing pixels.
            store.logRejectedFile(file.name, pixelFaultReason(fault));
        } else {
            spellings.emplace(folded, file.name);
            FileName& row = fileNames_[count++];
            row.fill(0);
            std::copy(file.name.begin(), file.name.end(), row.begin());
            if (onTaken) {
                const bool complete = readBitmapColourTable(bitmap, header, palette, read);
                onTaken(TakenBitmap{file.name, header, palette, complete});
            }
        }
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
