// SPDX-License-Identifier: GPL-3.0-or-later
// Assign palette: a new palette number in one image's header, and on request the palette of the
// image's bitmap copied into that bank slot; replace palette: one slot from a given palette.

#include "resource/palette_assignment.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/colour_table.hpp"
#include "resource/file_name_case.hpp"

#include <algorithm>

namespace pixva {

namespace {

/// The archive's file opened to change slot `number`, or the fault that stops it.
PaletteFault openForChange(const Archive& archive, std::uint8_t number, OpenedArchive& opened) {
    if (number >= kPaletteCount)
        return PaletteFault::InvalidNumber;
    opened = openHeldArchive(archive, Access::Update);
    switch (opened.fault) {
    case AccessFault::None:
        return PaletteFault::None;
    case AccessFault::Changed:
        return PaletteFault::Changed;
    case AccessFault::Busy:
        return PaletteFault::Busy;
    case AccessFault::CannotOpen:
        break;
    }
    // Loading needs no write access, so a write-protected resource was loaded: it is refused
    // here, unchanged.
    return archive.held() && fileExists(archive.path) ? PaletteFault::NotWritable
                                                      : PaletteFault::CannotOpen;
}

/// Writes bank slot `number` in one call and syncs it.
bool writeBankSlot(FileStream& resource, std::uint8_t number, const Palette& palette) {
    const std::uint64_t at =
        kPaletteBankOffset + static_cast<std::uint64_t>(number) * kPaletteBytes;
    return writeInPlace(resource, at, palette);
}

} // namespace

PaletteReport assignPalette(const Archive& archive, const PaletteRequest& request) {
    PaletteReport report;
    OpenedArchive opened;
    report.fault = openForChange(archive, request.number, opened);
    report.unlocked = opened.unlocked();
    if (report.fault != PaletteFault::None)
        return report;
    FileStream& resource = opened.file;
    const HeldBlock held = readHeldBlock(resource, request.image, PaletteUse::WholeField);
    if (held.fault == AccessFault::Changed) {
        report.fault = PaletteFault::Changed;
        return report;
    }
    if (!held.block.usable()) {
        report.fault = PaletteFault::Damaged; // the head is never written over
        return report;
    }
    ImageHeader header = held.block.header;
    header.paletteNumber = request.number;
    const bool written = writeInPlace(resource, request.image.offset, header.encode());
    report.stamp = fileStamp(resource);
    if (!written) {
        report.fault = PaletteFault::WriteFailed;
        return report;
    }
    report.numberWritten = true;
    if (!request.copyFromBitmap)
        return report;

    const std::string imageName = nameText(header.name);
    if (!isPlainName(imageName)) {
        report.fault = PaletteFault::NameNotPlain;
        return report;
    }
    const std::string bitmapName = findFileIgnoringCase(bitmapFileName(imageName));
    FileStream bitmap;
    if (!bitmapName.empty())
        bitmap = FileStream(bitmapName, "rb");
    if (!bitmap) {
        report.fault = PaletteFault::BitmapMissing;
        return report;
    }
    const std::optional<BmpHeader> fileHeader = readBitmapHeader(bitmap);
    Palette copied{};
    // A bitmap that ends inside its colour table is refused like one of the wrong kind: a
    // slot half filled from nothing would show wrong colours for every image using it.
    if (!fileHeader || !isAcceptableBitmap(*fileHeader, request.limits) ||
        !readBitmapColourTable(bitmap, *fileHeader, copied)) {
        report.fault = PaletteFault::WrongBitmap;
        return report;
    }
    bitmap.close();
    const bool slotWritten = writeBankSlot(resource, request.number, copied);
    report.stamp = fileStamp(resource);
    if (!slotWritten) {
        report.fault = PaletteFault::WriteFailed;
        return report;
    }
    report.copied = copied;
    report.bitmapName = bitmapName;
    return report;
}

PaletteReport replacePalette(const Archive& archive, std::uint8_t number, const Palette& palette) {
    PaletteReport report;
    OpenedArchive opened;
    report.fault = openForChange(archive, number, opened);
    report.unlocked = opened.unlocked();
    if (report.fault != PaletteFault::None)
        return report;
    FileStream& resource = opened.file;
    // Only a file that is still a resource gets its bank written.
    std::array<std::uint8_t, kIdentification.size()> identification{};
    if (resource.size() < kHeadSize || !resource.readAt(0, identification) ||
        !std::equal(identification.begin(), identification.end(), kIdentification.begin())) {
        report.fault = PaletteFault::Damaged;
        return report;
    }
    const bool written = writeBankSlot(resource, number, palette);
    report.stamp = fileStamp(resource);
    if (!written) {
        report.fault = PaletteFault::WriteFailed;
        return report;
    }
    report.copied = palette;
    return report;
}

} // namespace pixva
