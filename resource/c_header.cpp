// SPDX-License-Identifier: GPL-3.0-or-later
// Write C header: "pixva.h", the sprite array and the numbering of the image names.

#include "platform/cp437_literal.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/decimal_text.hpp"
#include "resource/file_name_case.hpp"
#include "resource/report.hpp"

#include <algorithm>
#include <string>

namespace pixva {

namespace {
constexpr std::string_view kHead = "#ifndef __PIXVA.H\n"
                                   "#define __PIXVA.H\n"
                                   "//Name     : PIXVA.H - Header für Grafik-Resourcen\n"
                                   "//Compiler : C (getestet mit BC++3.1)\n"
                                   "//Modell   : Large\n"
                                   "//Programm : PixelVaultMaker V2.20\n"
                                   "//Autor    : PixelVault Team\n\n"
                                   "//********************************************\n"
                                   "#include <defin.h>\n\n"
                                   "//Es folgt der Datentyp SPRITE (s. DEFIN.H):\n\n"
                                   "//struct SPRITE { \n"
                                   "//                DWORD offset;   //Absolute Sprungadresse zum "
                                   "Bildheader\n"
                                   "//                int x;          //Bildbreite\n"
                                   "//                int y;          //Bildhöhe\n"
                                   "//                BYTE far *color;//Far-Pointer auf das Bild\n"
                                   "//              };\n"
                                   "//Es folgt die Deklaration der Sprites:\n"_cp437;

constexpr const char* kEnumHead = "SPRITE far Sprite[SPRITE_NUM];\n\n"
                                  "//Es folgt die Durchnummerierung der Spritenamen:\n"
                                  "//(Von 0 bis Anzahl der Bilder -1)\n"
                                  "enum{\n";

// Seven blanks, a name of up to nine bytes, the comma and the line end.
constexpr std::size_t kLongestEnumLine = 7 + 9 + 2;

constexpr const char* kTail = "    };\n"
                              "#endif\n";
} // namespace

HeaderFault writeCHeader(const Archive& archive) {
    // A resource gone or replaced since it was read is not described.
    if (archive.held() && openHeldArchive(archive).fault != AccessFault::None)
        return HeaderFault::Changed;
    if (isWriteProtected(kCHeaderName))
        return HeaderFault::NotWritable;
    ReplacingFile header(kCHeaderName);
    if (!header.isOpen())
        return HeaderFault::NotWritable;
    const std::uint16_t imageCount = archive.imageCount;
    const std::size_t rows = std::min<std::size_t>(imageCount, kDirectoryRows);
    std::string text;
    text.reserve(kHead.size() + 512 + rows * kLongestEnumLine);
    text += kHead;
    text += "const WORD SPRITE_NUM=";
    appendDecimal(text, imageCount);
    text += ";\n\n";
    text += kEnumHead;
    for (std::size_t row = 0; row < rows; ++row) {
        text += "       ";
        // A control byte in a name would end a line or a comment inside the compiled header.
        appendWithoutControlBytes(text, nameView(archive.rows[row].name));
        text += ",\n";
    }
    text += kTail;
    // A full disk leaves the previous header in place and is reported as a failure.
    return header.stream().writeText(text) && header.commit() ? HeaderFault::None
                                                              : HeaderFault::NotWritable;
}

} // namespace pixva
