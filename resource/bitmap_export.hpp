// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exporting images of one resource, for a command that exports one or many: the resource is
// opened once and the target folder listed once, so each image costs the same whatever the
// number of images and of files in the folder.

#include "resource/file_name_case.hpp"
#include "resource/file_stream.hpp"
#include "resource/resource_store.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixva {

class BitmapExporter {
  public:
    BitmapExporter(ResourceStore& store, const std::string& resourceName,
                   ExportChoices choices = {});

    /// The image whose block starts at `offset`, written as "NAME.bmp" (or "NAME.png") over a
    /// file of that name in any letter case. Failed, with nothing written, for a missing
    /// resource, an empty or damaged row, a name that is no plain file name, a write-protected
    /// target, the resource itself as the target, or a failed write; Exists when the choices
    /// keep an existing file.
    ExportResult exportImage(std::uint32_t offset);

  private:
    ResourceStore& store_;
    ExportChoices choices_;
    std::string resourcePath_;
    FileStream resource_;
    std::uint64_t resourceSize_ = 0;
    std::optional<FileIdentity> resourceIdentity_;
    std::optional<FolderListing> folder_; // listed at the first image that needs it
    std::vector<std::uint8_t> file_;      // the file being written, reused from image to image
};

} // namespace pixva
