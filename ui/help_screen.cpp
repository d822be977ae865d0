// SPDX-License-Identifier: GPL-3.0-or-later
// The help screen of F1.
#include "platform/cp437_literal.hpp"
#include "ui/screen_colours.hpp"
#include "ui/text_screen.hpp"

namespace pixva {

namespace {

using namespace colour;

// Paints one full page of German help and holds it until a key or a click. The title goes to row
// 1, the help lines follow below it, and the animation hint shares row 25 with the footer. The row
// arithmetic is fixed, and static assertions guard the line count and the hint's width. Nothing of
// the previous screen is saved here, so the caller has to redraw it afterwards.
constexpr std::string_view kTitle = " PixelVaultMaker-Anleitung (Weitere Infos PIXVA.TXT)"_cp437;
constexpr std::string_view kFooter = " Weiter mit beliebiger Taste ... "_cp437;

// Each line is written from column 1 and has to fit the 80 columns; the first one is 79 characters
// long. The _cp437 suffix makes an umlaut one byte, so a size equals the columns taken.
constexpr std::string_view kHelpLines[] = {
    "Mit 'F2 - Neu' werden alle Bitmap-Dateien aus dem aktuellen Verzeichnis in eine"_cp437,
    "Datei geschrieben. Die Bitmaps müssen dem vorgeschriebenen Format entsprechen:"_cp437,
    "256 Farben / Unkomprimiert (RGB encoded). "_cp437,
    "Mit 'F3 - Laden' wird eine bereits erstellte Resource geladen. "_cp437,
    "Mit 'F4 - Suchen' wird ein bis zu achtstellig einzugebener Name mit allen"_cp437,
    "Namen der Resource verglichen. Wenn eine Übereinstimmung erfolgt, wird das"_cp437,
    "gefundene Bild fokussiert."_cp437,
    "Mit 'F5 - Palette' wird im ersten Schritt die Paletten-Nr. des fokussierten"_cp437,
    "und der markierten Bilder geändert (mögl. Werte: 0-9). Im zweiten Schritt kann"_cp437,
    "die Farbpalette des fokussierten Bildes aus der Originaldatei in die Resource"_cp437,
    "übernommen werden."_cp437,
    "Mit 'F6 - Drucken' werden durch Eingabe von 'm' die Infos des fokussierten und"_cp437,
    "der markierten Bilder ausgedruckt. Durch Eingabe von 'a' werden alle"_cp437,
    "Informationen der Resource ausgedruckt."_cp437,
    "Mit 'F7 - Export' wird das fokussierte und die markierten Bilder als BMP-Datei"_cp437,
    "gespeichert. Bereits vorhandene Dateien werden überschrieben."_cp437,
    "Mit 'F8 - C-Header' wird eine C-Konforme Headerdatei mit dem Datentyp, der"_cp437,
    "Deklaration und eine numerische Aufzählung der Sprites erstellt (PIXVA.H)."_cp437,
    "Mit 'RETURN - Anzeigen' wird das fokussierte Bild im Grafikmodus angezeigt."_cp437,
    "Mit '[X] Log-Datei' werden BMP-Dateien, die nicht gelesen werden konnten,"_cp437,
    "in eine Log-Datei mit den Fehlerursachen gelistet (PIXVA.LOG)."_cp437,
    "Mit '[X] HiRes' können Bilder in SVGA (bis 1024*768) eingelesen werden."_cp437,
    "Mit '[X] Sort.-Name' werden alle Bilder sortiert nach Dateinamen eingelesen."_cp437,
};
// From row 2, 23 lines end on row 24 and leave the cursor on row 25 for the animation hint. One
// line more would push the hint below the footer.
static_assert(std::size(kHelpLines) == 23);
// The lines fill rows 2 to 24; the animation key stands left of the footer.
constexpr std::string_view kAnimationLine = "Mit 'A' Animation zeigen."_cp437;
static_assert(kAnimationLine.size() < 26, "it must end before the footer");

} // namespace

void TextScreen::showHelp() {
    console_.setTextColor(kYellow);
    console_.setBackground(kLightCyan);
    console_.clearScreen();
    console_.moveCursor(15, 1);
    console_.setBackground(kRed);
    console_.write(kTitle);
    console_.write("\n\r");
    console_.setTextColor(kBlack);
    console_.setBackground(kLightCyan);
    for (auto line : kHelpLines) {
        console_.write(line);
        // This needs write, which acts on the control characters; writeGlyphs would draw them as
        // glyphs.
        console_.write("\n\r");
    }
    console_.write(kAnimationLine);
    console_.setTextColor(kWhite);
    console_.setBackground(kBlue);
    // The hint is 25 characters long and ends in column 25, so the footer starts right after it
    // and runs to column 58.
    console_.moveCursor(26, 25);
    console_.write(kFooter);
    // One row short, the title stays; the footer's row goes.
    console_.keepTopRowWhenShort(true);
    console_.waitKeyOrClick();
    // Switched back right after the wait, so that the preference holds for this page only.
    console_.keepTopRowWhenShort(false);
}

} // namespace pixva
