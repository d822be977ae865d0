// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_texts.hpp"

#include "platform/cp437.hpp"
#include "resource/format.hpp"

#include <array>

namespace pixva::cli {

namespace {
// UTF-8, in the order of Said.
constexpr std::array<std::string_view, 17> kTexts{
    "Resource konnte nicht erstellt werden!",
    "Resource konnte nicht geladen werden!",
    "Bildheader wird eingelesen! Datei: %s",
    "Bilder werden eingelesen! Datei: %s",
    "Paletten-Nr. ist ungültig!",
    "Paletten-Nr. in %s übernommen!",
    "Palette wurde aus der Datei %s übernommen!",
    "Datei nicht gefunden!",
    "Falsches Bitmap-Format!",
    "Resource wird gedruckt!",
    "Drucker nicht bereit!",
    "Bild %s exportiert!",
    "Datei PIXVA.H (für C-Compiler) wurde erstellt!",
    "SVGA-Modus konnte nicht initialisiert werden (VESA-Treiber geladen?).",
    "Bildnamen werden sortiert...",
    "Bitmap-Dateien werden geprüft...",
    "Bild %s nicht exportiert: doppelter Name!",
};
static_assert(kTexts.size() == static_cast<std::size_t>(Said::DuplicateName) + 1);
} // namespace

std::string saidText(Said said, std::string_view cp437Text) {
    std::string line(kTexts.at(static_cast<std::size_t>(said)));
    if (const auto at = line.find("%s"); at != std::string::npos) {
        line.replace(at, 2, cp437ToUtf8(withoutControlBytes(cp437Text)));
        // A text at the end of its line ends without blanks, as a line of the box is trimmed.
        if (at + 2 == kTexts[static_cast<std::size_t>(said)].size())
            line.erase(line.find_last_not_of(' ') + 1);
    }
    return line;
}

std::string printable(std::string_view utf8) {
    std::string out = withoutControlBytes(utf8);
    // U+0080 to U+009F in UTF-8: C2 80 to C2 9F, which a terminal may take as C1 controls.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        const auto lead = static_cast<unsigned char>(out[i]);
        const auto next = static_cast<unsigned char>(out[i + 1]);
        if (lead == 0xC2 && next >= 0x80 && next <= 0x9F)
            out.replace(i, 2, "?");
    }
    return out;
}

} // namespace pixva::cli
