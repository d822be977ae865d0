// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/message_texts.hpp"

#include "platform/cp437_literal.hpp"
#include "ui/screen_colours.hpp"

#include <array>

namespace pixva {

namespace {

using colour::kBlack;
using colour::kRed;

// Holds the fixed texts of the message box and hands them out by message code. Each array keeps
// the lines of one message with column, row and colour, and kTable puts the arrays in the numeric
// order of MessageCode. messageLines turns a code into a view of its lines, and fillPlaceholder
// puts a run-time text such as a file name into one line. The arrays are constants with static
// lifetime, so a returned view never dangles.
constexpr MessageLine kCreated[] = {{33, 13, "Resource wurde erstellt!"_cp437, kBlack}};
constexpr MessageLine kNotCreated[] = {{36, 12, "Resource konnte nicht"_cp437, kBlack},
                                       {36, 13, "erstellt werden!"_cp437, kBlack}};
constexpr MessageLine kLoading[] = {{34, 13, "Resource wird geladen !"_cp437, kBlack}};
constexpr MessageLine kNotLoaded[] = {{36, 12, "Resource konnte nicht"_cp437, kBlack},
                                      {36, 13, "geladen werden!"_cp437, kBlack}};
constexpr MessageLine kReadingHeader[] = {{32, 12, "Bildheader wird eingelesen!"_cp437, kBlack},
                                          {36, 13, "Datei: %s"_cp437, kBlack}};
constexpr MessageLine kReadingImages[] = {{33, 12, "Bilder werden eingelesen!"_cp437, kBlack},
                                          {36, 13, "Datei: %s"_cp437, kBlack}};
constexpr MessageLine kSearchMiss[] = {{33, 13, "Suchbegriff nicht gefunden!"_cp437, kBlack}};
constexpr MessageLine kPaletteInvalid[] = {{34, 13, "Paletten-Nr. ist ungültig!"_cp437, kBlack}};
// The start column stays 29 whatever text replaces the mark, so a longer text pushes the rest of
// the line to the right.
constexpr MessageLine kPaletteTaken[] = {{29, 13, "Paletten-Nr. in %s übernommen!"_cp437, kBlack}};
constexpr MessageLine kPaletteCopied[] = {{36, 12, "Palette wurde aus der"_cp437, kBlack},
                                          {32, 13, "Datei %s übernommen!"_cp437, kBlack}};
constexpr MessageLine kFileNotFound[] = {{36, 13, "Datei nicht gefunden!"_cp437, kBlack}};
constexpr MessageLine kWrongBitmapFormat[] = {{36, 13, "Falsches Bitmap-Format!"_cp437, kBlack}};
constexpr MessageLine kPrinting[] = {{36, 13, "Resource wird gedruckt!"_cp437, kBlack}};
constexpr MessageLine kPrinterNotReady[] = {{36, 13, "Drucker nicht bereit!"_cp437, kBlack}};
constexpr MessageLine kExported[] = {{32, 13, "Bild %s exportiert!"_cp437, kBlack}};
constexpr MessageLine kHeaderWritten[] = {{32, 12, "Datei PIXVA.H (für C-Compiler)"_cp437, kBlack},
                                          {39, 13, "wurde erstellt!"_cp437, kBlack}};
constexpr MessageLine kSvgaFailed[] = {
    {28, 12, "SVGA-Modus konnte nicht initialisiert"_cp437, kBlack},
    {31, 13, "werden (VESA-Treiber geladen?)."_cp437, kBlack},
    {32, 15, " Weiter mit beliebiger Taste..."_cp437, kRed}};
constexpr MessageLine kSorting[] = {{32, 13, "Bildnamen werden sortiert..."_cp437, kBlack}};
constexpr MessageLine kChecking[] = {{29, 13, "Bitmap-Dateien werden geprüft..."_cp437, kBlack}};

// The count has to arrive as text, since fillPlaceholder inserts a string and formats no numbers.
constexpr MessageLine kFilesLeftOut[] = {{30, 12, "Nicht verpackte Dateien: %s"_cp437, kBlack},
                                         {30, 13, "\"pixva.log\" nennt sie."_cp437, kBlack}};

constexpr MessageLine kArchiveChanged[] = {{34, 12, "Resource wurde geändert!"_cp437, kBlack},
                                           {36, 13, "Bitte neu laden (F3)."_cp437, kBlack}};
constexpr MessageLine kImageUnreadable[] = {
    {31, 12, "Bild kann nicht gelesen werden!"_cp437, kBlack},
    {31, 13, "Die Bilddaten sind beschädigt."_cp437, kBlack},
    {32, 15, " Weiter mit beliebiger Taste..."_cp437, kRed}};

constexpr MessageLine kArchiveLocked[] = {
    {35, 12, "Resource wird gerade von"_cp437, kBlack},
    {31, 13, "einem anderen Programm geändert!"_cp437, kBlack}};

constexpr MessageLine kDuplicateName[] = {{30, 12, "Bild %s nicht exportiert:"_cp437, kBlack},
                                          {36, 13, "doppelter Name!"_cp437, kBlack}};

constexpr MessageLine kAnimationImageMissing[] = {
    {32, 12, "Animationsbild fehlt:"_cp437, kBlack},
    {36, 13, "%s"_cp437, kBlack},
    {32, 15, " Weiter mit beliebiger Taste..."_cp437, kRed}};

// The position in this list is the code, so a new message goes at the index equal to its
// enumerator, and the array size grows with it. Entry 15 is an empty span that holds the place of
// Empty; without it kHeaderWritten would slide from 16 to 15 and the texts after it would answer
// to the wrong codes.
constexpr std::array<std::span<const MessageLine>, 26> kTable = {
    kCreated,         kNotCreated,
    kLoading,         kNotLoaded,
    kReadingHeader,   kReadingImages,
    kSearchMiss,      kPaletteInvalid,
    kPaletteTaken,    kPaletteCopied,
    kFileNotFound,    kWrongBitmapFormat,
    kPrinting,        kPrinterNotReady,
    kExported,        std::span<const MessageLine>{},
    kHeaderWritten,   kSvgaFailed,
    kSorting,         kChecking,
    kFilesLeftOut,    kArchiveChanged,
    kImageUnreadable, kArchiveLocked,
    kDuplicateName,   kAnimationImageMissing,
};

} // namespace

std::span<const MessageLine> messageLines(MessageCode code) {
    const auto index = static_cast<std::size_t>(code);
    // A MessageCode can hold any 16-bit value through a cast, so the index is checked: 25 is the
    // last entry, 26 gives no lines.
    if (index >= kTable.size())
        return {};
    return kTable[index];
}

// Replaces the first mark only; the inserted text is not searched again, so a "%s" inside it stays
// as it is.
std::string fillPlaceholder(std::string_view line, std::string_view text) {
    const auto place = line.find("%s");
    if (place == std::string_view::npos)
        return std::string{line};
    std::string out{line.substr(0, place)};
    out += text;
    // Skips the two characters of the mark. In "Bild %s exportiert!" it stands at 5, so the rest
    // starts at 7; in "Datei: %s" the rest is empty.
    out += line.substr(place + 2);
    return out;
}

} // namespace pixva
