// SPDX-License-Identifier: GPL-3.0-or-later
// Assign palette: a new palette number in one image's header, and on request the palette of the
// image's bitmap copied into that bank slot.

#include "resource/colour_table.hpp"
#include "resource/file_name_case.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/image_block.hpp"
#include "resource/resource_store.hpp"

#include <optional>

namespace pixva {

namespace {
constexpr std::uint16_t kPaletteCopiedPause = 300;
} // namespace

bool ResourceStore::writeBankSlot(FileStream& resource, std::uint8_t number,
                                  const Palette& palette) {
    const std::uint64_t at =
        kPaletteBankOffset + static_cast<std::uint64_t>(number) * kPaletteBytes;
    if (!resource.seek(at) || !resource.write(palette) || !resource.sync() || !resource.close())
        return false;
    paletteBank[number] = palette;
    return true;
}

bool ResourceStore::assignPalette(const std::string& fileName, std::uint32_t offset,
                                  std::uint8_t number, bool copyPalette) {
    if (number >= kPaletteCount)
        return false;
    const std::string path = resolveExistingFile(fileName);
    FileStream resource = openForUpdate(path);
    if (!resource) {
        // Loading needs no write access, so a write-protected resource was loaded: it is
        // refused here, unchanged, with the message a failed load gives.
        if (fileExists(path))
            feedback_.showMessage(MessageCode::NotLoaded, {});
        return false;
    }
    const std::optional<ImageHeader> header = readImageBlockHeader(resource, offset);
    if (!header)
        return false; // an empty or damaged row: the head is never written over
    imageHeader = *header;
    imageHeader.paletteNumber = number;
    if (!resource.seek(offset) || !resource.write(imageHeader.encode()))
        return false;
    if (!copyPalette)
        return resource.sync() && resource.close();

    const std::string imageName = nameText(imageHeader.name);
    if (!isPlainName(imageName)) {
        feedback_.showMessage(MessageCode::FileNotFound, {});
        resource.sync();
        resource.close();
        return false;
    }
    const std::string bitmapName = findFileIgnoringCase(bitmapFileName(imageName));
    FileStream bitmap;
    if (!bitmapName.empty())
        bitmap = FileStream(bitmapName, "rb");
    if (!bitmap) {
        feedback_.showMessage(MessageCode::FileNotFound, {});
        return resource.sync() && resource.close();
    }

    const std::optional<BmpHeader> fileHeader = readBitmapHeader(bitmap);
    Palette copied{};
    // A bitmap that ends inside its colour table is refused like one of the wrong kind: a
    // slot half filled from nothing would show wrong colours for every image using it.
    if (!fileHeader || !isAcceptableBitmap(*fileHeader, maxWidth_, maxHeight_) ||
        !readBitmapColourTable(bitmap, *fileHeader, copied)) {
        feedback_.showMessage(MessageCode::WrongBitmapFormat, {});
        resource.close();
        return false;
    }
    bitmap.close();

    if (!writeBankSlot(resource, number, copied))
        return false;
    feedback_.showMessage(MessageCode::PaletteCopied, bitmapName);
    feedback_.pause(kPaletteCopiedPause);
    return true;
}

} // namespace pixva
