// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli list: the directory of a resource with each image's header, as a table or JSON.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/json_text.hpp"
#include "cli/named_images.hpp"
#include "platform/cp437.hpp"
#include "resource/file_name_case.hpp"
#include "resource/file_stream.hpp"

#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "list RESOURCE [--json]";

struct ListedImage {
    std::size_t index;
    std::string name; // CP437
    std::uint32_t offset;
    ImageHeader header;
};

void printJson(std::ostream& out, const std::string& resource, const CliSession& session,
               std::uint64_t size, const std::vector<ListedImage>& images) {
    // A loaded resource always begins with the expected identification.
    const std::string identification(kIdentification.substr(0, kIdentification.find('\0')));
    out << "{\"file\": " << jsonString(resource)
        << ", \"identification\": " << jsonString(cp437ToUtf8(identification))
        << ", \"hires\": " << (session.state.options.hiRes == 1 ? "true" : "false")
        << ", \"count\": " << session.state.imageCount << ", \"size\": " << size
        << ", \"images\": [";
    for (std::size_t i = 0; i < images.size(); ++i) {
        const ListedImage& im = images[i];
        out << (i ? ",\n  " : "\n  ") << "{\"index\": " << im.index
            << ", \"name\": " << jsonString(cp437ToUtf8(im.name)) << ", \"offset\": " << im.offset
            << ", \"palette\": " << im.header.paletteNumber
            << ", \"pixels\": " << im.header.pixelCount << ", \"width\": " << im.header.width
            << ", \"height\": " << im.header.height << ", \"centerX\": " << im.header.centerX
            << ", \"centerY\": " << im.header.centerY << ", \"padding\": " << im.header.rowPadding
            << "}";
    }
    out << (images.empty() ? "]" : "\n]");
    // The bank as stored: ten palettes of 256 [red, green, blue], each 0 to 63.
    out << ", \"palettes\": [";
    for (std::size_t p = 0; p < kPaletteCount; ++p) {
        const Palette& palette = session.store.paletteBank[p];
        out << (p ? ",\n  [" : "\n  [");
        for (std::size_t i = 0; i < 256; ++i)
            out << (i ? ", [" : "[") << unsigned{palette[3 * i]} << ", "
                << unsigned{palette[3 * i + 1]} << ", " << unsigned{palette[3 * i + 2]} << "]";
        out << "]";
    }
    out << "\n]}\n";
}

void printTable(std::ostream& out, const std::string& resource, const CliSession& session,
                std::uint64_t size, const std::vector<ListedImage>& images) {
    out << resource << ": " << session.state.imageCount
        << (session.state.imageCount == 1 ? " image, " : " images, ") << size << " bytes, HiRes "
        << (session.state.options.hiRes == 1 ? "on" : "off") << "\n";
    out << std::setw(5) << "#"
        << "  " << std::left << std::setw(8) << "Name" << std::right << std::setw(11) << "Offset"
        << std::setw(8) << "Palette" << std::setw(7) << "Width" << std::setw(7) << "Height"
        << std::setw(8) << "Pixels" << std::setw(8) << "CenterX" << std::setw(8) << "CenterY"
        << std::setw(8) << "Padding"
        << "\n";
    for (const ListedImage& im : images) {
        std::string name = screenText(im.name);
        // Pad by characters, not bytes: every CP437 byte is one character.
        name.append(im.name.size() < 8 ? 8 - im.name.size() : 0, ' ');
        out << std::setw(5) << im.index << "  " << name << std::setw(11) << im.offset
            << std::setw(8) << im.header.paletteNumber << std::setw(7) << im.header.width
            << std::setw(7) << im.header.height << std::setw(8) << im.header.pixelCount
            << std::setw(8) << im.header.centerX << std::setw(8) << im.header.centerY
            << std::setw(8) << im.header.rowPadding << "\n";
    }
}
} // namespace

int runList(const Arguments& args) {
    const auto parsed = parseArguments(args, {"--json"});
    if (!parsed) {
        std::cerr << "usage: pixva-cli [-C DIR] " << kUsage << "\n";
        return kExitUsage;
    }
    if (parsed->positional.size() != 1)
        return usageError(parsed->positional.empty() ? "list needs the name of the resource"
                                                     : "list takes exactly one resource name",
                          kUsage);
    const std::string& resource = parsed->positional.front();

    CliSession session;
    if (!session.load(resource))
        return kExitFailed;
    // One open for the size and every row's header, under the name the load found.
    FileStream file(resolveExistingFile(resource), "rb");
    if (!file) {
        std::cerr << messageText(MessageCode::NotLoaded) << "\n";
        return kExitFailed;
    }
    const std::uint64_t size = file.size();
    std::vector<ListedImage> images;
    for (std::size_t row = 0; row < session.state.imageCount; ++row) {
        const NameRow& entry = session.state.nameTable[row];
        // A fresh buffer per row: a header the file cannot supply reads as zeros, never as the
        // previous image's.
        session.store.imageHeader = ImageHeader{};
        session.store.readImageHeader(file, size, entry.offset);
        images.push_back({row, nameText(entry.name), entry.offset, session.store.imageHeader});
    }
    std::ostringstream text;
    if (parsed->has("--json"))
        printJson(text, resource, session, size, images);
    else
        printTable(text, resource, session, size, images);
    std::cout << text.str();
    return std::cout.flush() ? kExitOk : kExitFailed;
}

} // namespace pixva::cli
