// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/animation_group.hpp"

#include "resource/format.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace pixva {

namespace {

// Finds the animation group for a given name or archive row. folderGroups reads the manifest in
// the archive's folder and has its groups matched to the archive's image names; findAnimation and
// animationOfRow pick one and hand it to checkedAnimation, which goes through the manifest again
// and refuses the group if one of its bitmaps has no image in the archive. An unreadable manifest
// ends the search with its error as the detail.
constexpr std::string_view kBitmapSuffix = ".BMP";

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // toupper needs a value in the range of unsigned char, and a name byte above 7Fh
               // may be negative as a plain char.
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> imageNames(const Archive& archive) {
    std::vector<std::string> names;
    // Names are taken from row 0 on without gaps, so a position in the result is also a row
    // number; checkedAnimation relies on this.
    const std::size_t count = std::min<std::size_t>(archive.imageCount, kDirectoryRows);
    names.reserve(count);
    for (std::size_t row = 0; row < count; ++row)
        names.push_back(nameText(archive.rows[row].name));
    return names;
}

struct FolderGroups {
    std::optional<Manifest> manifest;
    std::vector<AnimationGroup> groups;
    std::string error;
};

FolderGroups folderGroups(const Archive& archive) {
    const std::string folder = std::filesystem::path(archive.path).parent_path().string();
    // A path without a folder part has an empty parent, which means the current directory.
    ManifestRead read = readFolderManifest(folder.empty() ? "." : folder);
    if (!read.manifest)
        return {std::nullopt, {}, std::move(read.error)};
    std::vector<AnimationGroup> groups = animationGroups(*read.manifest, imageNames(archive));
    return {std::move(read.manifest), std::move(groups), {}};
}

} // namespace

AnimationFind checkedAnimation(const Manifest& manifest, const Archive& archive,
                               AnimationGroup group) {
    const std::vector<std::string> names = imageNames(archive);
    for (const ManifestImage& image : manifest.images) {
        if (image.group != group.name)
            continue;
        std::string_view bitmap = image.bitmap;
        // The strict comparison leaves a name that is nothing but the suffix whole.
        if (bitmap.size() > kBitmapSuffix.size() &&
            sameIgnoringCase(bitmap.substr(bitmap.size() - kBitmapSuffix.size()), kBitmapSuffix))
            bitmap.remove_suffix(kBitmapSuffix.size());
        const auto held = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
            return sameIgnoringCase(name, bitmap);
        });
        // An offset of 0 marks a row without an image block, so a matching name alone is not
        // enough.
        if (held == names.end() ||
            archive.rows[static_cast<std::size_t>(held - names.begin())].offset == 0)
            return {AnimationFault::MissingImage, std::move(group), image.bitmap};
    }
    // Tested after the loop, so a group whose bitmaps are all missing reports the first of them,
    // and only a name that no manifest image carries ends as NoGroup.
    if (group.rows.empty())
        return {AnimationFault::NoGroup, std::move(group), {}};
    return {AnimationFault::None, std::move(group), {}};
}

AnimationFind findAnimation(const Archive& archive, std::string_view name) {
    FolderGroups found = folderGroups(archive);
    if (!found.manifest)
        return {AnimationFault::ManifestUnreadable, {}, std::move(found.error)};
    for (AnimationGroup& group : found.groups)
        if (group.name == name)
            return checkedAnimation(*found.manifest, archive, std::move(group));
    // A group all of whose bitmaps are missing has no rows, and is named by its first.
    return checkedAnimation(*found.manifest, archive, AnimationGroup{std::string(name), {}});
}

AnimationFind animationOfRow(const Archive& archive, std::size_t row) {
    FolderGroups found = folderGroups(archive);
    if (!found.manifest)
        return {AnimationFault::ManifestUnreadable, {}, std::move(found.error)};
    for (AnimationGroup& group : found.groups)
        if (std::find(group.rows.begin(), group.rows.end(), row) != group.rows.end())
            return checkedAnimation(*found.manifest, archive, std::move(group));
    return {AnimationFault::NoGroup, {}, {}};
}

} // namespace pixva
