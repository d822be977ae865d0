// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exporting images of one resource, for a command that exports one or many: the resource is
// opened once and the target folder listed once, so each image costs the same whatever the
// number of images and of files in the folder.

#include "platform/files/file_stream.hpp"
#include "resource/archive.hpp"
#include "resource/file_name_case.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace pixva {

/// Where and how an export writes an image; the defaults are what F7 does.
struct ExportChoices {
    std::string directory;     // empty: the current directory
    bool png = false;          // NAME.png, indexed with the palette widened, instead of NAME.bmp
    bool keepExisting = false; // refuse to replace a file of the name
    /// With keepExisting: an existing file that holds exactly the export counts as done.
    bool identicalIsDone = false;
    std::optional<std::uint8_t> transparentIndex; // a PNG's entry made transparent by tRNS
};

enum class ExportResult : std::uint8_t {
    Written,
    Failed,
    Exists,    // the choices keep an existing file
    Changed,   // the resource is not the file the archive was read from
    Busy,      // another process holds the resource's lock
    Duplicate, // its name or its block came before in this export
    Unchanged, // the file of the name already held exactly the export
};

struct ExportOutcome {
    ExportResult result = ExportResult::Failed;
    std::string file; // the file written
};

class BitmapExporter {
  public:
    /// Told an image's outcome once it is known: Written only once its file is on the disk.
    using Reported = std::function<void(const ExportOutcome&)>;

    BitmapExporter(const Archive& archive, ExportChoices choices = {});
    /// Finishes what is still held, as finish() does.
    ~BitmapExporter();
    BitmapExporter(const BitmapExporter&) = delete;
    BitmapExporter& operator=(const BitmapExporter&) = delete;

    /// The image of `row`, written as "NAME.bmp" (or "NAME.png") over a file of that name in
    /// any letter case. Failed, with nothing written, for a missing resource, an empty or
    /// damaged row, a name that is no plain file name, a write-protected target, the resource
    /// itself as the target, or a failed write; Exists when the choices keep an existing file;
    /// Changed when the file or the block at the row's offset is not the one the archive was
    /// read from; Duplicate for a name, or a block, that an earlier call of this exporter had.
    /// Written files are made durable together, so `reported` may be called later, by a
    /// following call or by finish(); it is called exactly once, in the order of the calls.
    void exportImage(const NameRow& row, Reported reported);
    /// Puts every file still held on the disk and reports each.
    void finish();

  private:
    const Archive& archive_;
    ExportChoices choices_;
    OpenedArchive opened_; // read-locked while the exporter lives
    FileStream& resource_ = opened_.file;
    std::uint64_t resourceSize_ = 0;
    std::optional<FileIdentity> resourceIdentity_;
    std::optional<FolderListing> folder_; // listed at the first image that needs it
    std::vector<std::uint8_t> file_;      // the file being written, reused from image to image
    // Pixels read with the next header: as many as the last image had, landing behind its rows.
    std::size_t readAhead_ = 0;
    std::size_t readAheadRows_ = 0;
    ReplacingBatch batch_;
    std::unordered_set<std::string> held_; // folded names of the files the batch holds
    std::unordered_set<std::string> exportedNames_;
    std::unordered_set<std::uint32_t> exportedOffsets_;

    /// An image's outcome, kept until those of the images before it are known.
    struct Outcome {
        Reported reported;
        std::string written; // the file, reported once on the disk
        std::optional<ExportResult> result;
    };
    void report(Reported reported, ExportResult result, std::string written = {});
    void settle();
    std::deque<Outcome> outcomes_;
    std::uint64_t firstOutcome_ = 0; // the number of the image outcomes_.front() is of
};

/// One image exported and on the disk.
ExportOutcome exportImage(const Archive& archive, const NameRow& row,
                          const ExportChoices& choices = {});

} // namespace pixva
