// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/manifest.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/file_name_case.hpp"
#include "resource/importer.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>

namespace pixva {

namespace {
// Fields stay in the order written, for people who edit the file.
using Json = nlohmann::ordered_json;

// Turns the list of a folder's bitmaps and their sources into text and back. Reading enters at
// readFolderManifest, which passes the JSON to parseManifest or, where there is none, the older
// listing to seededManifest. Parsing stops at the first fault and then returns no manifest, only a
// message with file and line; imageLines finds those lines, as the parsed values carry none. Both
// readers use findBitmap and findSource to hold each bitmap, and each source with its slice, to
// one entry. manifestText and importListing write the two forms.
constexpr int kManifestVersion = 1;

/// The line of each object that opens directly inside the array of the root's "images", in
/// order. Only run on text that parsed, so strings and nesting are well formed.
std::vector<int> imageLines(std::string_view text) {
    // An object counts when it opens with the stack at "{[": in {"images": [{"hotspot": {}}]} the
    // entry is recorded, while the hotspot opens at "{[{" and is not.
    std::vector<int> lines;
    std::string stack; // '{' and '[' of the open containers
    std::string lastKey, key;
    bool inString = false, escaped = false, inImages = false;
    int line = 1;
    for (const char c : text) {
        if (c == '\n')
            ++line;
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets in strings never reach the stack.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            else
                key.push_back(c);
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            key.clear();
            break;
        // A colon outside a string follows a key, so only keys get into lastKey; string values
        // also pass through `key`, but no colon comes after them.
        case ':':
            lastKey = key;
            break;
        case '[':
            if (stack == "{" && lastKey == "images")
                inImages = true;
            stack.push_back(c);
            break;
        case '{':
            if (inImages && stack == "{[")
                lines.push_back(line);
            stack.push_back(c);
            break;
        case ']':
        case '}':
            if (!stack.empty())
                stack.pop_back();
            // Back at the root's level the array has ended, so objects in later arrays of the root
            // are not counted.
            if (stack == "{")
                inImages = false;
            break;
        default:
            break;
        }
    }
    return lines;
}

/// The line of byte `offset` (counted from 1 as the parser counts).
int lineAt(std::string_view text, std::size_t offset) {
    const std::size_t end = std::min(offset > 0 ? offset - 1 : 0, text.size());
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n'));
}

// One to eight characters must stand before the last dot, and the extension matches in either
// case: "hero.bmp" has its dot at 4 and fits the length.
bool isBitmapName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return isPlainName(name) && dot != std::string_view::npos && dot > 0 && dot <= 8 &&
           foldedName(name.substr(dot)) == ".BMP";
}

/// One entry; an empty string when it is sound, else what is wrong with it.
std::string readImage(const Json& value, ManifestImage& image) {
    if (!value.is_object())
        return "an image entry is no object";
    // A missing optional field leaves `out` untouched. A field that is there must be a string even
    // when optional, so null is a fault here, unlike for the numbers further down.
    const auto text = [&](const char* field, std::string& out, bool required) -> std::string {
        const auto found = value.find(field);
        if (found == value.end())
            return required ? std::string("\"") + field + "\" is missing" : std::string();
        if (!found->is_string())
            return std::string("\"") + field + "\" is no string";
        out = found->get<std::string>();
        return {};
    };
    // The tuples hold references, so `text` writes straight into `image`; the first fault in this
    // order is the one reported.
    for (const auto& [field, out, required] :
         {std::tuple<const char*, std::string&, bool>{"bitmap", image.bitmap, true},
          {"source", image.source, true},
          {"name", image.name, false},
          {"palette_group", image.paletteGroup, false},
          {"group", image.group, false}}) {
        if (std::string error = text(field, out, required); !error.empty())
            return error;
    }
    if (!isBitmapName(image.bitmap))
        return "\"" + image.bitmap + "\" is no bitmap name of this folder";
    if (image.source.empty())
        return "\"source\" is empty";
    // Negative numbers and fractions are not unsigned to the parser and are refused. The limit is
    // compared in 64 bits before any narrowing, so 256 for an 8-bit index is a fault and does not
    // wrap to 0.
    const auto number = [&](const Json& v, std::uint64_t max) -> std::optional<std::uint64_t> {
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > max)
            return std::nullopt;
        return v.get<std::uint64_t>();
    };
    if (const auto found = value.find("transparent"); found != value.end()) {
        const auto index = number(*found, 255);
        if (!index)
            return "\"transparent\" is no number from 0 to 255";
        image.transparent = static_cast<std::uint8_t>(*index);
    }
    // Null counts as not given and leaves the member as it was. Numbers read are never negative,
    // which lets manifestText and importListing take a negative one as absent.
    for (const auto& [field, out] : {std::pair<const char*, int&>{"frame", image.frame},
                                     {"slice", image.slice},
                                     {"palette", image.palette}}) {
        if (const auto found = value.find(field); found != value.end() && !found->is_null()) {
            const auto n = number(*found, 65535);
            if (!n)
                return std::string("\"") + field + "\" is no number from 0 to 65535";
            out = static_cast<int>(*n);
        }
    }
    // Null, as manifestText writes it, means no hotspot. An object needs both coordinates;
    // `contains` comes before `at`, which throws on a missing key.
    if (const auto found = value.find("hotspot"); found != value.end() && !found->is_null()) {
        const auto x = found->is_object() && found->contains("x") ? number(found->at("x"), 65535)
                                                                  : std::nullopt;
        const auto y = found->is_object() && found->contains("y") ? number(found->at("y"), 65535)
                                                                  : std::nullopt;
        if (!x || !y)
            return "\"hotspot\" is neither null nor {\"x\": X, \"y\": Y} of numbers from 0 to "
                   "65535";
        image.hotspot = Hotspot{static_cast<std::uint16_t>(*x), static_cast<std::uint16_t>(*y)};
    }
    return {};
}

/// A picture named as an import was given it, from the directory the tool runs in, as the
/// manifest names it: relative to `folder`.
std::string sourceSeenFromFolder(const std::string& input, const std::string& folder) {
    namespace fs = std::filesystem;
    // Works on the path's text alone, so the picture need not exist and links are not followed.
    // Run in /work, "art/a.png" seen from folder "out" becomes "../art/a.png".
    const fs::path picture = fs::absolute(input).lexically_normal();
    const fs::path relative = picture.lexically_relative(fs::absolute(folder).lexically_normal());
    // No relative path exists between different roots, such as two Windows drives; the absolute
    // path is kept then.
    return relative.empty() ? picture.string() : relative.string();
}

/// The number `text` of at most five digits; nothing when it is none.
std::optional<int> smallNumber(std::string_view text) {
    // Digits only and at most five of them, so the value ends at 99999 and std::stoi can neither
    // throw nor overflow an int.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::stoi(std::string(text));
}

/// The manifest an import.txt of a folder imported before manifests existed stands for: a line
/// "INPUT -> BITMAP", " (palette N)" after the bitmap where palettes were shared among groups.
/// INPUT is the picture as that import was given it, taken from where the tool runs now. A
/// line that names no bitmap the folder holds keeps no name, and is passed over.
Manifest seededManifest(std::string_view listing, const std::string& folder) {
    Manifest manifest;
    std::map<int, std::string> paletteGroups; // palette number: its first bitmap
    for (std::size_t start = 0; start < listing.size();) {
        // A last line without a line break ends at the end of the text; `start` then passes the
        // size and the loop stops.
        const std::size_t end = std::min(listing.find('\n', start), listing.size());
        std::string_view line = listing.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The last arrow is the one that separates, since a picture's path may hold " -> " itself.
        const std::size_t arrow = line.rfind(" -> ");
        if (arrow == std::string_view::npos || arrow == 0)
            continue;
        ManifestImage image;
        std::string_view input = line.substr(0, arrow);
        std::string_view bitmap = line.substr(arrow + 4);
        if (const std::size_t open = bitmap.find(" (palette ");
            open != std::string_view::npos && bitmap.ends_with(')')) {
            // " (palette " is 10 characters long and the closing bracket one more. "HERO.BMP
            // (palette 2)" has 20 characters with `open` at 8, so one character from 18 on is
            // taken: "2".
            const auto number = smallNumber(bitmap.substr(open + 10, bitmap.size() - open - 11));
            if (!number)
                continue;
            image.palette = *number;
            bitmap = bitmap.substr(0, open);
        }
        // "walk.png #3" becomes source "walk.png" with slice 3. Where no small number follows the
        // mark, as in "a #b.png", it belongs to the file's name and stays.
        if (const std::size_t hash = input.rfind(" #"); hash != std::string_view::npos) {
            if (const auto slice = smallNumber(input.substr(hash + 2))) {
                image.slice = *slice;
                input = input.substr(0, hash);
            }
        }
        image.bitmap = std::string(bitmap);
        if (input.empty() || !isBitmapName(image.bitmap) ||
            findFileIgnoringCase(inFolder(folder, image.bitmap)).empty())
            continue;
        image.source = sourceSeenFromFolder(std::string(input), folder);
        // The first line for a bitmap or a source and slice wins; later ones are dropped, where
        // parseManifest would report a fault.
        if (manifest.findBitmap(image.bitmap) || manifest.findSource(image.source, image.slice))
            continue;
        image.name = std::filesystem::path(image.source).stem().string();
        const std::string own = std::filesystem::path(image.bitmap).stem().string();
        // emplace keeps what a palette number already has, so all bitmaps of palette 2 get the
        // name of its first one. A bitmap without a number forms a group under its own name.
        image.paletteGroup =
            image.palette >= 0 ? paletteGroups.emplace(image.palette, own).first->second : own;
        manifest.images.push_back(std::move(image));
    }
    return manifest;
}

} // namespace

// Ignores case, as the names are DOS names. The pointer leads into `images` and holds only until
// that vector changes.
const ManifestImage* Manifest::findBitmap(std::string_view bitmap) const {
    const auto found = std::find_if(images.begin(), images.end(), [&](const ManifestImage& i) {
        return namesEqualFolded(i.bitmap, bitmap);
    });
    return found == images.end() ? nullptr : &*found;
}

// The source must match exactly, case included, and so must the slice, which keeps the frames cut
// from one sheet apart.
const ManifestImage* Manifest::findSource(std::string_view source, int slice) const {
    const auto found = std::find_if(images.begin(), images.end(), [&](const ManifestImage& i) {
        return i.source == source && i.slice == slice;
    });
    return found == images.end() ? nullptr : &*found;
}

// A known source and slice is replaced whole at its place, so the order of the file stays; what
// the new entry does not carry is lost. The bitmap's name is not compared with other entries here.
void Manifest::put(ManifestImage image) {
    for (ManifestImage& held : images)
        if (held.source == image.source && held.slice == image.slice) {
            held = std::move(image);
            return;
        }
    images.push_back(std::move(image));
}

// `groups` and `frames` grow together and share their index. Groups come in the order of their
// first row; rows without an entry or without a group name are left out.
std::vector<AnimationGroup> animationGroups(const Manifest& manifest,
                                            const std::vector<std::string>& imageNames) {
    std::vector<AnimationGroup> groups;
    std::vector<std::vector<std::pair<int, std::size_t>>> frames; // frame, row
    for (std::size_t row = 0; row < imageNames.size(); ++row) {
        const ManifestImage* image = manifest.findBitmap(imageNames[row] + ".BMP");
        if (!image || image->group.empty())
            continue;
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const AnimationGroup& g) { return g.name == image->group; });
        if (found == groups.end()) {
            groups.push_back({image->group, {}});
            frames.push_back({});
            // push_back may move the vector's storage, so the iterator is taken anew.
            found = groups.end() - 1;
        }
        frames[static_cast<std::size_t>(found - groups.begin())].push_back({image->frame, row});
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Stable, so equal frame numbers stay in row order: rows 4, 5 and 6 with frames 2, 0 and 2
        // come out as 5, 4, 6.
        std::stable_sort(frames[g].begin(), frames[g].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [frame, row] : frames[g])
            groups[g].rows.push_back(row);
    }
    return groups;
}

ManifestRead parseManifest(std::string_view text, const std::string& fileName) {
    const auto fail = [&](int line, const std::string& what) {
        return ManifestRead{std::nullopt, fileName + ":" + std::to_string(line) + ": " + what};
    };
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        // The library's text names line and column first; the reason follows them.
        std::string reason = error.what();
        const std::size_t column = reason.find("column ");
        const std::size_t colon = reason.find(": ", column == std::string::npos ? 0 : column);
        if (colon != std::string::npos)
            reason = reason.substr(colon + 2);
        return fail(lineAt(text, error.byte), "not valid JSON: " + reason);
    }
    if (!root.is_object() || !root.contains("images") || !root.at("images").is_array())
        return fail(1, "no object with an \"images\" array");
    // A missing version is accepted; one that is not an unsigned number is refused like one that
    // is too high.
    if (const auto version = root.find("version");
        version != root.end() &&
        (!version->is_number_unsigned() || version->get<std::uint64_t>() > kManifestVersion))
        return fail(1, "a manifest of a later version");
    const std::vector<int> lines = imageLines(text);
    Manifest manifest;
    const Json& images = root.at("images");
    // `lines` lists objects only, yet index k fits both lists: readImage has ended the parse at
    // any earlier entry that is no object.
    for (std::size_t k = 0; k < images.size(); ++k) {
        ManifestImage image;
        image.line = k < lines.size() ? lines[k] : 1;
        if (std::string error = readImage(images[k], image); !error.empty())
            return fail(image.line, error);
        // Looked up before the entry is added, so `held` is the earlier one and its line can be
        // named.
        if (const ManifestImage* held = manifest.findBitmap(image.bitmap))
            return fail(image.line,
                        image.bitmap + " is given twice (line " + std::to_string(held->line) + ")");
        if (const ManifestImage* held = manifest.findSource(image.source, image.slice))
            return fail(image.line,
                        image.source + " is given twice (line " + std::to_string(held->line) + ")");
        manifest.images.push_back(std::move(image));
    }
    return {std::move(manifest), {}};
}

std::string manifestText(const Manifest& manifest) {
    Json images = Json::array();
    for (const ManifestImage& image : manifest.images) {
        Json entry = {{"bitmap", image.bitmap},
                      {"source", image.source},
                      {"name", image.name},
                      {"palette_group", image.paletteGroup},
                      {"transparent", image.transparent}};
        // Written even without a hotspot, as null, while the optional fields below are left out
        // when unset.
        entry["hotspot"] =
            image.hotspot ? Json{{"x", image.hotspot->x}, {"y", image.hotspot->y}} : Json(nullptr);
        if (!image.group.empty())
            entry["group"] = image.group;
        if (image.frame >= 0)
            entry["frame"] = image.frame;
        if (image.slice >= 0)
            entry["slice"] = image.slice;
        if (image.palette >= 0)
            entry["palette"] = image.palette;
        images.push_back(std::move(entry));
    }
    Json root = Json::object();
    root["version"] = kManifestVersion;
    root["images"] = std::move(images);
    // Bytes that are not UTF-8 (a source of another encoding) become U+FFFD.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The same form that seededManifest takes apart: "walk.png #3 -> WALK3.BMP (palette 1)".
std::string importListing(const Manifest& manifest) {
    std::string listing;
    for (const ManifestImage& image : manifest.images)
        listing += image.source +
                   (image.slice >= 0 ? " #" + std::to_string(image.slice) : std::string()) +
                   " -> " + image.bitmap +
                   (image.palette >= 0 ? " (palette " + std::to_string(image.palette) + ")"
                                       : std::string()) +
                   "\n";
    return listing;
}

ManifestRead readFolderManifest(const std::string& folder) {
    const auto read = [](const std::string& path, std::string& text) -> std::string {
        FileStream file(path, "rb");
        if (!file)
            return path + ": cannot be opened";
        text.assign(static_cast<std::size_t>(file.size()), '\0');
        if (!file.read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())))
            return path + ": cannot be read";
        return {};
    };
    std::string text;
    const std::string path = inFolder(folder, kManifestName);
    // Only a manifest that is absent leads to the listing. One that is there but cannot be read is
    // an error, so its entries are not mistaken for none.
    if (!fileExists(path)) {
        // A folder imported before manifests existed: its listing keeps the names it gave.
        const std::string listing = inFolder(folder, kImportMappingName);
        // With neither file the folder counts as new: an empty manifest and no error.
        if (!fileExists(listing))
            return {Manifest{}, {}};
        if (std::string error = read(listing, text); !error.empty())
            return {std::nullopt, error};
        return {seededManifest(text, folder), {}};
    }
    if (std::string error = read(path, text); !error.empty())
        return {std::nullopt, error};
    return parseManifest(text, path);
}

std::string missingManifestBitmap(const Manifest& manifest, const std::string& folder) {
    for (const ManifestImage& image : manifest.images) {
        const std::string path = inFolder(folder, image.bitmap);
        // A link planted at the name is no loss of the bitmap: --force replaces it.
        std::error_code error;
        // symlink_status looks at the link itself, so one whose target is missing still counts as
        // there; the error_code form reports trouble without throwing. Only the first bitmap that
        // is gone gets named.
        if (!findFileIgnoringCase(path).empty() ||
            std::filesystem::symlink_status(path, error).type() ==
                std::filesystem::file_type::symlink)
            continue;
        return inFolder(folder, kManifestName) + ":" + std::to_string(image.line) + ": " +
               image.bitmap + " is gone";
    }
    return {};
}

} // namespace pixva
