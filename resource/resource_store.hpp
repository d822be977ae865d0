// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one object through which resource files and bitmaps are read and written.

#include "resource/directory.hpp"
#include "resource/feedback.hpp"
#include "resource/format.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixva {

class BitmapList;
class BlockHeaderReader;
class FileStream;
class Printer;

inline constexpr const char* kErrorLogName = "pixva.log";
inline constexpr const char* kCHeaderName = "pixva.h";

/// Where and how an export writes an image; the defaults are what F7 does.
struct ExportChoices {
    std::string directory;     // empty: the current directory
    bool png = false;          // NAME.png, indexed with the palette widened, instead of NAME.bmp
    bool keepExisting = false; // refuse to replace a file of the name
    std::optional<std::uint8_t> transparentIndex; // a PNG's entry made transparent by tRNS
};

enum class ExportResult { Written, Failed, Exists };

class ResourceStore {
  public:
    ResourceStore(Options& options, NameTable& names, const MarkSet& marks, BitmapList& bitmaps,
                  Feedback& feedback, Printer& printer);

    /// Removes "pixva.log", as every program start does.
    void deleteErrorLog();
    /// Size limits from the HiRes option: 1024 x 768 when it is 1, else 320 x 200.
    void applySizeLimits();

    /// Builds a resource from the acceptable bitmaps of the current directory; the image count.
    std::uint16_t buildResource(const std::string& fileName);
    /// Reads a resource's head into the directory, the palettes and the HiRes option.
    std::uint16_t loadResource(const std::string& fileName);
    /// The image header at `offset` into imageHeader (cleared for offset 0); false when the file
    /// cannot be opened.
    bool readImageHeader(const std::string& fileName, std::uint32_t offset);
    /// The same through the header reader of a resource already open and only read, for a
    /// caller that reads many headers.
    void readImageHeader(BlockHeaderReader& headers, std::uint32_t offset);
    /// One entry of "pixva.log" for a refused bitmap; false when the Log option is off.
    bool logRejectedBitmap(const std::string& fileName, const BmpHeader& header);
    /// One entry of "pixva.log" for a file refused for another reason than its header (a name
    /// that is not a DOS name, too few bytes for its pixels); `reason` is one CP437 line
    /// without its line end. False when the Log option is off.
    bool logRejectedFile(const std::string& fileName, std::string_view reason);
    /// One entry for a file that the scan did not take because 4000 were taken before it.
    bool logFilePastLimit(const std::string& fileName);
    /// One entry for a bitmap packed with palette 0 because no slot was left for its own.
    bool logPaletteMisfit(const std::string& fileName);

    bool assignPalette(const std::string& fileName, std::uint32_t offset, std::uint8_t number,
                       bool copyPalette);
    /// Overwrites bank slot `number` of a loaded resource in place, as the palette copy does;
    /// the images and the other slots stay. False when the file is not a resource's head.
    bool replacePalette(const std::string& fileName, std::uint8_t number, const Palette& palette);
    bool exportBitmap(const std::string& fileName, std::uint32_t offset);
    /// The export with other choices than F7's; Exists when keepExisting found the file.
    ExportResult exportImage(const std::string& fileName, std::uint32_t offset,
                             const ExportChoices& choices);
    bool writeCHeader(std::uint16_t imageCount);
    /// The report of all images, or of the marked ones, to the printer.
    bool printReport(const std::string& fileName, bool all, std::uint16_t imageCount,
                     std::string_view shownName = {});
    /// The report's bytes, as printReport sends them. `shownName` (CP437) is the resource's
    /// name in the title when the file name is not CP437 itself.
    std::string reportText(const std::string& fileName, bool all, std::uint16_t imageCount,
                           std::string_view shownName = {});

    Options& options() { return options_; }
    NameTable& names() { return names_; }
    const MarkSet& marks() const { return marks_; }
    Feedback& feedback() { return feedback_; }

    // Scratch records shared by the operations; each holds what the last operation left.
    ImageHeader imageHeader{};
    PaletteBank paletteBank{};
    /// A build fills the bank with the first ten distinct bitmap palettes and gives each image
    /// the slot of its own; off, it takes the first ten bitmaps' palettes and gives every image 0.
    bool matchPalettes = false;
    /// The images of the last matching build whose palette found no slot (they have 0).
    std::vector<std::string> paletteMisfits;

    /// The largest bitmap a build or a palette copy accepts; set by applySizeLimits alone.
    std::uint32_t maxWidth() const { return maxWidth_; }
    std::uint32_t maxHeight() const { return maxHeight_; }

    /// What the last build did with each file, whether the Log option is on or off.
    struct BuildOutcome {
        struct Refusal {
            std::string fileName;
            std::string reasons; // CP437 lines, each ending with "\n"
        };
        std::vector<std::string> packed; // file names in directory order
        std::vector<Refusal> refused;
        std::vector<std::string> pastLimit;
        bool replaced = false;    // the target file now holds the new resource
        bool writeFailed = false; // it could not be written whole; the target stays
    };
    BuildOutcome lastBuild;
    /// When a build packs no image the target stays as it was (the batch tool asks for that;
    /// F2 writes the head alone, as it always did).
    bool keepTargetWhenEmpty = false;
    /// When any file was refused or left out the target stays as it was.
    bool keepTargetWhenRefused = false;

  private:
    /// Writes bank slot `number` of the open resource in place and syncs it, and holds the
    /// palette in the bank only once it is on the disk.
    bool writeBankSlot(FileStream& resource, std::uint8_t number, const Palette& palette);
    std::uint32_t maxWidth_;
    std::uint32_t maxHeight_;
    Options& options_;
    NameTable& names_;
    const MarkSet& marks_;
    BitmapList& bitmaps_;
    Feedback& feedback_;
    Printer& printer_;
};

} // namespace pixva
