// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/modern_c_header.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

namespace pixva {

namespace {
// Turns an archive's image rows and animation groups into the text of one C header, returned as a
// string. Names pass through the character filter, then through cIdentifiers, which makes them
// unique in input order, so ids[i] always belongs to images[i]. modernCHeaderText works out the
// header's own names first and reserves them, then writes the enum, the struct, the two tables and
// finally the animation arrays, which refer back to the enum constants. Nothing is kept between
// calls.
bool isIdentifierCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/// Letters, digits and single "_": C++ reserves every name holding "__".
std::string identifierCharacters(std::string_view text, bool capitals) {
    // Works byte by byte, so a two-byte UTF-8 letter first becomes two "_" and then one. With
    // capitals, "captain--right-0" gives "CAPTAIN_RIGHT_0".
    std::string out;
    for (const char c : text) {
        char next = isIdentifierCharacter(c) ? c : '_';
        if (capitals && next >= 'a' && next <= 'z')
            next = static_cast<char>(next - 'a' + 'A');
        // Compares with what was already put out, not with the input, so "_" from the text and "_"
        // put in for another character merge alike.
        if (next == '_' && !out.empty() && out.back() == '_')
            continue;
        out.push_back(next);
    }
    return out;
}

/// A leading digit gets a "_" in front.
std::string identifierOf(std::string text) {
    if (!text.empty() && text[0] >= '0' && text[0] <= '9')
        text.insert(text.begin(), '_');
    return text;
}

/// prefix + "_" + suffix, or the suffix alone without a prefix.
std::string joined(const std::string& prefix, std::string_view suffix) {
    // A suffix that itself begins with "_" gives a double one here, "gfx" and "_FOX" making
    // "gfx__FOX"; cIdentifiers filters the joined text again for that reason.
    return prefix.empty() ? std::string(suffix) : prefix + "_" + std::string(suffix);
}

/// A C string literal in 7-bit ASCII: octal escapes for everything else and for "?", so that
/// no control byte reaches the compiler and no trigraph forms.
std::string cStringLiteral(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        // char may be signed: without the cast a byte from 0x80 up would be negative, and %o would
        // print it with far more than three digits.
        const auto b = static_cast<unsigned char>(c);
        if (b == '"' || b == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (b >= 0x20 && b < 0x7F && b != '?') {
            out.push_back(c);
        } else {
            // Always three digits, since C reads at most three in an octal escape: byte 1 followed
            // by "7" becomes \0017 and stays two characters, where \17 would be one. Backslash,
            // digits and the closing null take 5 of the 8 bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", b);
            out += escaped;
        }
    }
    return out + "\"";
}
/// The arrays of the animation groups.
std::string animationTables(const std::vector<AnimationGroup>& groups,
                            const std::vector<std::string>& ids, std::string_view prefix) {
    if (groups.empty())
        return {};
    std::vector<std::string> names;
    for (const AnimationGroup& group : groups)
        names.push_back("ANIM_" + group.name);
    // The image ids count as taken because enum constants and arrays share one C name space:
    // beside an image already called ANIM_WALK, the group "walk" becomes ANIM_WALK_2.
    const std::vector<std::string> arrays = cIdentifiers(names, prefix, ids);
    std::string t = "\n/* The animation groups: image ids in frame order. */\n";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::string count = arrays[g] + "_COUNT";
        t += "#define " + count + " " + std::to_string(groups[g].rows.size()) + "\n";
        t += "static const int " + arrays[g] + "[" + count + "] = {";
        // Rows index ids directly, so they must be directory rows of the same image list; at()
        // throws std::out_of_range for a row past its end.
        for (std::size_t k = 0; k < groups[g].rows.size(); ++k)
            t += (k ? ", " : "") + ids.at(groups[g].rows[k]);
        t += "};\n";
    }
    return t;
}
} // namespace

bool isReaderIdentifier(std::string_view id) {
    // Every public name of pixva_archive.h after its "PIXVA_" or "pixva_"; its internal names
    // hold "__", which no generated identifier does. A test holds this list to the reader.
    static constexpr std::string_view kMacrosAndConstants[] = {
        "ARCHIVE_API",
        "ARCHIVE_H",
        "ARCHIVE_IMPLEMENTATION",
        "ARCHIVE_IMPLEMENTED",
        "ARCHIVE_NO_STDIO",
        "ARCHIVE_STATIC",
        "ARCHIVE_VERSION",
        "ERROR_ARGUMENT",
        "ERROR_BUFFER",
        "ERROR_COUNT",
        "ERROR_IDENTIFICATION",
        "ERROR_INDEX",
        "ERROR_IO",
        "ERROR_MEMORY",
        "ERROR_NOT_FOUND",
        "ERROR_OFFSET",
        "ERROR_PALETTE",
        "ERROR_PIXEL_COUNT",
        "ERROR_SHORT_BLOCK",
        "ERROR_SHORT_HEAD",
        "HEAD_SIZE",
        "IMAGE_HEADER_SIZE",
        "MAX_IMAGES",
        "NAME_BYTES",
        "OK",
        "PALETTES",
        "PALETTE_BYTES",
    };
    static constexpr std::string_view kTypesAndFunctions[] = {
        "allocator",       "archive",           "archive_close",
        "archive_count",   "archive_find",      "archive_hires",
        "archive_image",   "archive_open_file", "archive_open_memory",
        "archive_palette", "archive_pixels",    "archive_pixels_alloc",
        "error",           "error_text",        "image",
    };
    // The start is compared first because substr throws when its position lies past the end; an id
    // shorter than the start fails the comparison and never gets that far. Case counts: "PIXVA_OK"
    // is found, "pixva_OK" is not.
    const auto among = [&](const auto& names, std::string_view start) {
        return id.substr(0, start.size()) == start &&
               std::find(std::begin(names), std::end(names), id.substr(start.size())) !=
                   std::end(names);
    };
    return among(kMacrosAndConstants, "PIXVA_") || among(kTypesAndFunctions, "pixva_");
}

// Keeps the letter case. "my-game-" becomes "my_game", "3d" becomes "_3d", and a prefix of nothing
// but punctuation shrinks to "_" and is returned as empty, so joined() then adds no separator.
std::string cPrefix(std::string_view prefix) {
    std::string p = identifierOf(identifierCharacters(prefix, false));
    while (p.size() > 1 && p.back() == '_')
        p.pop_back(); // the join adds its own
    return p == "_" ? std::string() : p;
}

// Order matters: the first of several equal names keeps the plain identifier and later ones get
// numbers, so reordering the input can rename constants.
std::vector<std::string> cIdentifiers(const std::vector<std::string>& names,
                                      std::string_view prefix,
                                      const std::vector<std::string>& taken) {
    const std::string start = cPrefix(prefix);
    std::set<std::string> used(taken.begin(), taken.end());
    std::vector<std::string> out;
    for (const std::string& name : names) {
        // The inner pass capitalises the name alone and leaves the prefix's case; the outer one
        // merges a double "_" at the join. Prefix "gfx" and name "-fox" go through "_FOX" and
        // "gfx__FOX" to "gfx_FOX". A leading digit can remain only without a prefix.
        std::string base = identifierOf(
            identifierCharacters(joined(start, identifierCharacters(name, true)), false));
        // Reached only without a prefix, by a name that is empty or all punctuation.
        if (base.empty() || base == "_")
            base = joined(start, "IMAGE");
        std::string id = base;
        // Each try starts again from base and is itself checked, so a number some other name
        // already holds is passed over: "a", "a_2", "a" give A, A_2, A_3. The reader's names are
        // avoided the same way, PIXVA_OK becoming PIXVA_OK_2.
        for (unsigned n = 2; used.count(id) || isReaderIdentifier(id); ++n)
            id = base + "_" + std::to_string(n);
        used.insert(id);
        out.push_back(id);
    }
    return out;
}

std::string modernCHeaderText(const std::vector<HeaderImage>& images, std::string_view prefix,
                              const std::vector<AnimationGroup>& groups) {
    const std::string p = cPrefix(prefix);
    const std::string guard = joined(p, "SPRITE_TABLE_H");
    const std::string count = joined(p, "COUNT");
    // Asked of the cleaned prefix, so "pixva-" switches the names as well, while "PIXVA" does not:
    // PIXVA_image is no name of the reader.
    const bool besideReader = isReaderIdentifier(joined(p, "image"));
    const std::string type = joined(p, besideReader ? "sprite" : "image");
    const std::string table = joined(p, besideReader ? "sprites" : "images");
    const std::string originals = joined(p, "NAMES");
    std::vector<std::string> names;
    for (const HeaderImage& image : images)
        names.push_back(image.name);
    // Reserving the header's own five names keeps an image from redefining them: with the prefix
    // "gfx", an image called "names" becomes gfx_NAMES_2. The raw prefix is passed on, as
    // cIdentifiers cleans it in the same way.
    const std::vector<std::string> ids =
        cIdentifiers(names, prefix, {guard, count, type, table, originals});

    std::string t;
    t += "/* Sprite table of a PixelVaultMaker archive, written by pixva-cli header --modern.\n"
         "   Each image's constant is its directory index; the table gives where its block\n"
         "   begins and its header. Include it from any number of files. */\n";
    t += "#ifndef " + guard + "\n#define " + guard + "\n\n";
    t += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
    t += "#define " + count + " " + std::to_string(images.size()) + "\n\n";
    // C allows neither an empty enum nor an array of length zero, so an archive without images
    // gets only the count of 0 and the struct type.
    if (!images.empty()) {
        t += "enum {\n";
        // The last constant gets no comma, which C90 would reject in an enum.
        for (std::size_t i = 0; i < ids.size(); ++i)
            t += "    " + ids[i] + " = " + std::to_string(i) + (i + 1 < ids.size() ? ",\n" : "\n");
        t += "};\n\n";
    }
    // The fields must stay in the order in which the table rows below list their values, since
    // those initialisers are positional.
    t += "typedef struct " + type +
         " {\n"
         "    const char *name;       /* as stored, code page 437 */\n"
         "    unsigned long offset;   /* of the image block in the archive */\n"
         "    unsigned int width;\n"
         "    unsigned int height;\n"
         "    unsigned int palette;   /* slot of the palette bank, 0 to 9 */\n"
         "    unsigned int centre_x;\n"
         "    unsigned int centre_y;\n"
         "} " +
         type + ";\n";
    if (!images.empty()) {
        t += "\n/* Internal linkage: every file that includes this header has its own copy. */\n";
        t += "static const " + type + " " + table + "[" + count + "] = {\n";
        for (std::size_t i = 0; i < images.size(); ++i) {
            const ImageHeader& h = images[i].header;
            t += "    {" + cStringLiteral(images[i].name) + ", " +
                 std::to_string(images[i].offset) + "UL, " + std::to_string(h.width) + ", " +
                 std::to_string(h.height) + ", " + std::to_string(h.paletteNumber) + ", " +
                 std::to_string(h.centerX) + ", " + std::to_string(h.centerY) + "}" +
                 (i + 1 < images.size() ? ",\n" : "\n");
        }
        t += "};\n";
        t += "\n/* Each image's original name, UTF-8, as the import folder's manifest gives it. "
             "*/\n";
        t += "static const char *const " + originals + "[" + count + "] = {\n";
        // Runs parallel to the sprite table, so one image constant indexes both. An image without
        // an original name still needs its entry, or all later ones would shift.
        for (std::size_t i = 0; i < images.size(); ++i) {
            const std::string& original =
                images[i].originalName.empty() ? images[i].name : images[i].originalName;
            t += "    " + cStringLiteral(original) + (i + 1 < images.size() ? ",\n" : "\n");
        }
        t += "};\n";
    }
    // Has to follow the enum, whose constants initialise these arrays, and stay inside the include
    // guard that is closed next.
    t += animationTables(groups, ids, prefix);
    t += "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
    return t;
}

} // namespace pixva
