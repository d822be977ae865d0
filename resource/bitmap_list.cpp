// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/bitmap_list.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/bitmap_pixels.hpp"
#include "resource/colour_table.hpp"
#include "resource/file_name_case.hpp"
#include "resource/format.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace pixva {

namespace {
constexpr std::size_t kDosBaseLength = 8;
constexpr std::size_t kDosExtensionLength = 3;
constexpr std::size_t kDosNameLength = 12;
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

ScanReport BitmapList::scan(const ScanRules& rules, std::string_view excludedName,
                            const std::function<void(const TakenBitmap&)>& onTaken) const {
    ScanReport report;
    const std::string excluded(excludedName);
    // Compared with what the search found out about each file, so no file is looked up twice.
    const auto excludedIdentity = fileIdentity(excluded);
    std::vector<FoundFile> found = search_.find(inFolder(rules.folder, "*.bmp"));
    if (rules.sortByName) {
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
        const std::string path = inFolder(rules.folder, file.name);
        if (path == excluded ||
            (excludedIdentity && FileIdentity{file.device, file.inode} == *excludedIdentity))
            continue;
        if (report.taken.size() == kDirectoryRows) {
            report.pastLimit.push_back(file.name);
            continue;
        }
        if (!isDosFileName(file.name)) {
            report.refused.push_back({file.name, {{BitmapFaultKind::NotDosName}}});
            continue;
        }
        // A spelling counts once its file is taken: a refused file keeps no name from another.
        const std::string folded = foldDosName(file.name);
        if (const auto first = spellings.find(folded); first != spellings.end()) {
            // Two spellings would give one image name twice and one exported file.
            report.refused.push_back(
                {file.name, {{BitmapFaultKind::SameDosName, 0, first->second}}});
            continue;
        }
        FileStream bitmap(path, "rb");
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
        if (std::vector<BitmapFault> faults = checkBitmap(header, rules.limits); !faults.empty()) {
            report.refused.push_back({file.name, std::move(faults)});
        } else if (const PixelFault fault = checkBitmapPixels(bitmap, header, fileSize);
                   fault != PixelFault::None) {
            // A build would have to invent the missing pixels.
            report.refused.push_back({file.name, {{pixelFaultKind(fault)}}});
        } else {
            spellings.emplace(folded, file.name);
            report.taken.push_back(file.name);
            if (onTaken) {
                const bool complete = readBitmapColourTable(bitmap, header, palette, read);
                onTaken(TakenBitmap{file.name, header, palette, complete});
            }
        }
    }
    return report;
}

} // namespace pixva
