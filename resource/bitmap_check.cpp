// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/bitmap_check.hpp"

#include "platform/cp437_literal.hpp"

#include <array>
#include <string_view>

namespace pixva {

namespace {

/// What stands between a fault's two text parts.
enum class Shown : std::uint8_t { Nothing, Number, CompressionName, Name };

// One log line in pieces: `before`, then what `shown` selects from the fault, then `after`. The
// views own nothing, so they must refer to text that outlives the table, as the literals below do.
struct FaultText {
    BitmapFaultKind kind;
    std::string_view before; // CP437
    Shown shown;
    std::string_view after; // CP437
};

// One line per fault, in the order of BitmapFaultKind.
constexpr std::array kFaultTexts{
    FaultText{BitmapFaultKind::UnknownSignature, "Dateikennung unbekannt!", Shown::Nothing, ""},
    FaultText{BitmapFaultKind::UnknownInfoHeader, "Unbekannter Bitmap-Header: ", Shown::Number,
              " Byte!"},
    FaultText{BitmapFaultKind::BitDepth, "Falsche Farbtiefe: ", Shown::Number, " Bit!"},
    FaultText{BitmapFaultKind::Compression, "Kompression ", Shown::CompressionName,
              " wird nicht unterstützt!"_cp437},
    FaultText{BitmapFaultKind::TopDownRle,
              "Komprimierte Bitmap ist von oben nach unten gespeichert!", Shown::Nothing, ""},
    FaultText{BitmapFaultKind::TooWide, "Falsche Bildbreite: ", Shown::Number, " Pixel breit!"},
    FaultText{BitmapFaultKind::TooHigh, "Falsche Bildhöhe: "_cp437, Shown::Number, " Pixel hoch!"},
    FaultText{BitmapFaultKind::NotDosName, "Dateiname ist kein DOS-Name (8.3)!", Shown::Nothing,
              ""},
    FaultText{BitmapFaultKind::SameDosName, "Gleicher DOS-Name wie ", Shown::Name, "!"},
    FaultText{BitmapFaultKind::ColourTableCut, "Farbtabelle ist unvollständig!"_cp437,
              Shown::Nothing, ""},
    FaultText{BitmapFaultKind::PixelsPastEnd, "Datei ist kürzer als ihre Bilddaten!"_cp437,
              Shown::Nothing, ""},
    FaultText{BitmapFaultKind::RunsMalformed, "Komprimierte Bilddaten sind fehlerhaft!",
              Shown::Nothing, ""},
    FaultText{BitmapFaultKind::RunsTruncated, "Komprimierte Bilddaten sind unvollständig!"_cp437,
              Shown::Nothing, ""},
    FaultText{BitmapFaultKind::PastLimit, "Mehr als 4000 Bilder: Datei bleibt draußen!"_cp437,
              Shown::Nothing, ""},
    FaultText{BitmapFaultKind::NoPaletteSlot,
              "Keine eigene Palette mehr frei: Das Bild bekommt Palette 0!", Shown::Nothing, ""},
};

// Runs at compile time. faultText uses the kind as an index into the table, so two swapped entries
// would give faults each other's text; here they stop the build.
constexpr bool tableInKindOrder() {
    for (std::size_t i = 0; i < kFaultTexts.size(); ++i)
        if (static_cast<std::size_t>(kFaultTexts[i].kind) != i)
            return false;
    return true;
}
static_assert(tableInKindOrder(), "one text per fault, in the order of BitmapFaultKind");
// The order test alone would pass a table whose last entries are left out. NoPaletteSlot is the
// last kind, number 14, so 15 entries are needed; a kind added after it has to take its place
// here.
static_assert(kFaultTexts.size() == static_cast<std::size_t>(BitmapFaultKind::NoPaletteSlot) + 1);

} // namespace

std::vector<BitmapFault> checkBitmap(const BmpHeader& header, SizeLimits limits) {
    using Kind = BitmapFaultKind;
    if (header.bfType != kBitmapSignature)
        return {{Kind::UnknownSignature}};
    // The size found goes along as the value, for the log line to name it.
    if (!isKnownInfoHeaderSize(header.biSize))
        return {{Kind::UnknownInfoHeader, header.biSize}};
    // From here on faults add up instead of ending the check: a 24-bit bitmap 400 pixels wide,
    // checked against 320 x 200, gives BitDepth with 24 and then TooWide with 400.
    std::vector<BitmapFault> faults;
    if (header.biBitCount != 8)
        faults.push_back({Kind::BitDepth, header.biBitCount});
    if (header.biCompression != kUncompressed && header.biCompression != kRle8)
        faults.push_back({Kind::Compression, header.biCompression});
    // Rows stored top-down are a fault only together with RLE8; an uncompressed bitmap may have
    // them.
    if (header.biCompression == kRle8 && isTopDown(header))
        faults.push_back({Kind::TopDownRle});
    // The comparison is unsigned, so a width field of -1 counts as 4294967295 and is too wide; the
    // cast makes the log show -1 again.
    if (header.biWidth > limits.width)
        faults.push_back({Kind::TooWide, static_cast<std::int32_t>(header.biWidth)});
    // The height of rows stored top-down is the number of rows, not its negative.
    if (bitmapHeight(header) > limits.height)
        faults.push_back({Kind::TooHigh, bitmapHeight(header)});
    return faults;
}

std::string faultText(const BitmapFault& fault) {
    // at() throws std::out_of_range for a kind beyond the table instead of reading past its end.
    const FaultText& text = kFaultTexts.at(static_cast<std::size_t>(fault.kind));
    // BitDepth with the value 24 becomes "Falsche Farbtiefe: " + "24" + " Bit!".
    std::string line(text.before);
    switch (text.shown) {
    case Shown::Nothing:
        break;
    case Shown::Number:
        line += std::to_string(fault.value);
        break;
    case Shown::CompressionName:
        // The value is held in 64 bits, so an unsigned 32-bit compression number comes back from
        // the cast unaltered.
        line += compressionName(static_cast<std::uint32_t>(fault.value));
        break;
    case Shown::Name:
        // Appended byte for byte: the name must already be in CP437 for the whole line to be.
        line += fault.name;
        break;
    }
    line += text.after;
    return line;
}

} // namespace pixva
