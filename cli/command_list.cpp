// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli list: the directory of a resource with each image's header, as a table or JSON.

#include "cli/archive_faults.hpp"
#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/json_output.hpp"
#include "cli/named_images.hpp"
#include "platform/cp437.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/decimal_text.hpp"
#include "resource/file_name_case.hpp"
#include "resource/image_block.hpp"
#include "resource/manifest.hpp"

#include <array>
#include <filesystem>
#include <iostream>
#include <string>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "list RESOURCE [--json]";

/// The listing goes out in pieces of about this size: one buffer, reserved once, serves a
/// directory of any length, and no row needs a string of its own.
constexpr std::size_t kOutputChunk = 64 * 1024;
// Longer than any row: nine name bytes of at most six output bytes each, and ten numbers.
constexpr std::size_t kLongestRow = 512;

class ListOutput {
  public:
    ListOutput() { text.reserve(kOutputChunk + kLongestRow); }
    /// Writes what is assembled once it fills a piece.
    void rowDone() {
        if (text.size() >= kOutputChunk)
            write();
    }
    bool finish() {
        write();
        return static_cast<bool>(std::cout.flush());
    }
    std::string text;

  private:
    void write() {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    }
};

struct ListedImage {
    std::size_t index;
    std::string_view name; // CP437
    std::uint32_t offset;
    const ImageBlock& block; // a damaged one with its fields as read, unless headerUnread
};

class JsonListing {
  public:
    JsonListing(ListOutput& out, std::vector<AnimationGroup> groups)
        : writer_(out.text, {}), groups_(std::move(groups)) {
        // One row object serves every row: its keys stay, and its values are set in place.
        for (const char* key : {"index", "name", "offset", "palette", "pixels", "width", "height",
                                "centerX", "centerY", "padding"})
            row_[key] = nullptr;
        row_["name"] = "";
        std::size_t k = 0;
        for (Json& value : row_)
            fields_[k++] = &value;
        for (std::size_t i = 0; i < 256; ++i)
            colours_.push_back(Json::array({0u, 0u, 0u}));
    }

    void head(const std::string& resource, const CliSession& session, std::uint64_t size) {
        // A loaded resource always begins with the expected identification.
        const std::string_view identification =
            kIdentification.substr(0, kIdentification.find('\0'));
        writer_.member("file", utf8Json(resource));
        writer_.member("identification", cp437Json(identification));
        writer_.member("hires", session.archive.hiRes == 1);
        writer_.member("count", session.archive.imageCount);
        writer_.member("size", size);
        writer_.openArray("images");
    }

    void row(const ListedImage& im) {
        const ImageHeader& h = im.block.header;
        *fields_[0] = im.index;
        std::string& name = fields_[1]->get_ref<std::string&>();
        name.clear();
        appendCp437AsUtf8(name, im.name);
        *fields_[2] = im.offset;
        // Fields the file did not supply are null, never zeros that pass for a header.
        const bool known = !headerUnread(im.block.fault);
        const std::uint64_t header[] = {h.paletteNumber, h.pixelCount, h.width,     h.height,
                                        h.centerX,       h.centerY,    h.rowPadding};
        for (std::size_t k = 0; k < std::size(header); ++k) {
            Json& field = *fields_[3 + k];
            if (!known)
                field = nullptr;
            else if (field.is_number_unsigned())
                field.get_ref<Json::number_unsigned_t&>() = header[k];
            else
                field = header[k];
        }
        if (im.block.usable()) {
            writer_.element(row_);
            return;
        }
        Json damaged = row_;
        damaged["damaged"] = cp437Json(faultText(im.block.fault));
        writer_.element(damaged);
    }

    void tail(const CliSession& session, ListOutput& out) {
        writer_.closeArray();
        // The bank as stored: ten palettes of 256 [red, green, blue], each 0 to 63.
        writer_.openArray("palettes");
        for (std::size_t p = 0; p < kPaletteCount; ++p) {
            // One array of colours serves all ten, its numbers set in place.
            const Palette& palette = session.archive.palettes[p];
            for (std::size_t i = 0; i < 3 * 256; ++i)
                colours_[i / 3][i % 3].get_ref<Json::number_unsigned_t&>() = palette[i];
            writer_.element(colours_);
            out.rowDone();
        }
        writer_.closeArray();
        // The animation groups of the manifest in the resource's folder, rows in frame order;
        // only where there are any, so other listings keep their bytes.
        if (!groups_.empty()) {
            Json groups = Json::array();
            for (const AnimationGroup& group : groups_)
                groups.push_back({{"name", utf8Json(group.name)}, {"images", group.rows}});
            writer_.member("groups", groups);
        }
        writer_.close();
    }

  private:
    JsonWriter writer_;
    Json row_ = Json::object();
    std::array<Json*, 10> fields_{}; // the values of row_, in its order
    Json colours_ = Json::array();   // 256 [red, green, blue]
    std::vector<AnimationGroup> groups_;
};

class TableListing {
  public:
    explicit TableListing(ListOutput& out) : out_(out.text) {}

    void head(const std::string& resource, const CliSession& session, std::uint64_t size) {
        // The file name comes from the command line: no byte of it may steer the terminal.
        out_ += printable(resource);
        out_ += ": ";
        appendDecimal(out_, session.archive.imageCount);
        out_ += session.archive.imageCount == 1 ? " image, " : " images, ";
        appendDecimal(out_, size);
        out_ += session.archive.hiRes == 1 ? " bytes, HiRes on\n" : " bytes, HiRes off\n";
        out_ += "    #  Name         Offset Palette  Width Height  Pixels CenterX CenterY "
                "Padding\n";
    }

    void row(const ListedImage& im) {
        const ImageHeader& h = im.block.header;
        appendDecimal(out_, im.index, 5);
        out_ += "  ";
        appendScreenText(out_, im.name);
        // Pad by characters, not bytes: every CP437 byte is one character.
        if (im.name.size() < kNameWidth)
            out_.append(kNameWidth - im.name.size(), ' ');
        appendDecimal(out_, im.offset, 11);
        // Fields the file did not supply show as dashes, never as zeros.
        known_ = !headerUnread(im.block.fault);
        column(h.paletteNumber, 8);
        column(h.width, 7);
        column(h.height, 7);
        column(h.pixelCount, 8);
        column(h.centerX, 8);
        column(h.centerY, 8);
        column(h.rowPadding, 8);
        if (!im.block.usable()) {
            out_ += "  damaged: ";
            out_ += faultText(im.block.fault);
        }
        out_ += '\n';
    }

    void tail(const CliSession&, ListOutput&) {}

  private:
    void column(std::uint64_t value, std::size_t width) {
        if (known_) {
            appendDecimal(out_, value, width);
            return;
        }
        out_.append(width - 1, ' ');
        out_ += '-';
    }
    static constexpr std::size_t kNameWidth = 8;
    std::string& out_;
    bool known_ = true;
};

/// Both listings: the head, one row per directory row with the block read for it, the end.
/// Failed when any row is damaged.
template <typename Listing>
int listRows(Listing& listing, ListOutput& out, const std::string& resource, CliSession& session,
             FileStream& file, std::uint64_t size) {
    listing.head(resource, session, size);
    BlockHeaderReader headers(file, size);
    bool damaged = false;
    for (std::uint16_t row = 0; row < session.archive.imageCount; ++row) {
        const NameRow& entry = session.archive.rows[row];
        const ImageBlock block = readableBlock(headers, entry.offset);
        listing.row({row, nameView(entry.name), entry.offset, block});
        out.rowDone();
        if (!block.usable()) {
            nameDamagedRow(session, row, block.fault);
            damaged = true;
        }
    }
    listing.tail(session, out);
    return out.finish() && !damaged ? kExitOk : kExitFailed;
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
    OpenedArchive opened = openHeldArchive(session.archive, Access::ReadMany);
    if (opened.fault != AccessFault::None)
        return reportAccess(session, opened.fault);
    FileStream& file = opened.file;
    const std::uint64_t size = file.size();
    if (!headAccepted(resource, file, size))
        return kExitFailed;
    ListOutput out;
    if (parsed->has("--json")) {
        // A manifest that cannot be read only costs the groups.
        const std::string folder = std::filesystem::path(resource).parent_path().string();
        const ManifestRead manifest = readFolderManifest(folder.empty() ? "." : folder);
        std::vector<AnimationGroup> groups;
        if (manifest.manifest) {
            std::vector<std::string> names;
            for (std::uint16_t row = 0; row < session.archive.imageCount; ++row)
                names.push_back(nameText(session.archive.rows[row].name));
            groups = animationGroups(*manifest.manifest, names);
        } else {
            std::cerr << "pixva-cli: " << printable(manifest.error) << "; no groups listed\n";
        }
        JsonListing listing(out, std::move(groups));
        return listRows(listing, out, resource, session, file, size);
    }
    TableListing listing(out);
    return listRows(listing, out, resource, session, file, size);
}

} // namespace pixva::cli
