// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's glyphs in the locale's character set: what the set has goes out in its own
// bytes, only what it lacks as line drawing or ASCII, and never a byte the terminal would take
// as a control.
#include "platform/cp437.hpp"
#include "platform/cp437_literal.hpp"
#include "platform/terminal/screen_encoder.hpp"
#include "platform/terminal/terminal_description.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace pixva {
namespace {

/// The bytes the encoder sends for a screen that shows "Größe" and the double-line corner in
/// one colour at the top left.
std::string encodedWordAndCorner(const std::string& codeset, bool lineDrawing) {
    TerminalDescription terminal;
    terminal.codeset = codeset;
    if (lineDrawing) {
        terminal.enterLineDrawing = "\x1b(0";
        terminal.leaveLineDrawing = "\x1b(B";
    }
    ScreenEncoder encoder(terminal);
    CellGrid cells;
    cells.fill(Cell{' ', 0x1F});
    const std::string_view text = "Größe╔"_cp437;
    for (std::size_t i = 0; i < text.size(); ++i)
        cells[i].character = static_cast<std::uint8_t>(text[i]);
    return encoder.update(cells, 1, 1, CursorShape::Hidden);
}

struct CodesetCase {
    const char* locale; // the locale whose character set it is
    const char* codeset;
    bool lineDrawing; // the terminal has VT100 line drawing
    std::string word;
    std::string corner;
};

TEST(ScreenCodesetTest, TextsInTheLocalesCharacterSetAndFallbacksOnlyForWhatItLacks) {
    const CodesetCase cases[] = {
        {"C.UTF-8", "UTF-8", true,
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         "\xE2\x95\x94"},
        {"de_DE.ISO-8859-1", "ISO-8859-1", true,
         "Gr\xF6\xDF"
         "e",
         "\x1b(0l\x1b(B"},
        {"de_DE.ISO-8859-1", "ISO-8859-1", false,
         "Gr\xF6\xDF"
         "e",
         "+"},
        {"C", "ANSI_X3.4-1968", true, "Grose", "\x1b(0l\x1b(B"},
        {"C", "ANSI_X3.4-1968", false, "Grose", "+"},
        {"ru_RU.KOI8-R", "KOI8-R", true, "Grose", "\xA5"}, // its own double lines
        {"(none)", "NO-SUCH-SET", false, "Grose", "+"},
    };
    for (const CodesetCase& c : cases) {
        const std::string sent = encodedWordAndCorner(c.codeset, c.lineDrawing);
        EXPECT_NE(sent.find(c.word + c.corner), std::string::npos)
            << c.locale << " " << c.codeset << " line drawing " << c.lineDrawing;
    }
}

TEST(ScreenCodesetTest, NoGlyphBecomesAControlOfItsCharacterSet) {
    // CP1252 has f with hook and the bullet at 83h and 95h, C1 controls to an eight-bit
    // terminal; ISO-2022-JP reaches its letters by escape sequences.
    for (const char* codeset :
         {"ISO-8859-1", "ISO-8859-15", "CP1252", "KOI8-R", "EUC-JP", "ISO-2022-JP", "UTF-8"}) {
        const CodesetGlyphs glyphs = cp437GlyphsIn(codeset);
        for (std::size_t b = 0; b < glyphs.size(); ++b) {
            const std::string& bytes = glyphs[b];
            for (char c : bytes) {
                const auto byte = static_cast<unsigned char>(c);
                EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << codeset << " glyph " << b;
            }
            if (bytes.size() == 1) {
                const auto byte = static_cast<unsigned char>(bytes[0]);
                EXPECT_FALSE((byte >= 0x80 && byte < 0xA0) || byte == 0xFF)
                    << codeset << " glyph " << b;
            }
        }
        EXPECT_EQ(glyphs['A'], "A") << codeset;
    }
    EXPECT_EQ(cp437GlyphsIn("CP1252")[0x9F], "") << "f with hook falls back";
    EXPECT_EQ(cp437GlyphsIn("CP1252")[0x94], "\xF6");
    EXPECT_EQ(cp437GlyphsIn("ISO-8859-1")[0x98], "") << "y with diaeresis, FFh, falls back";
    EXPECT_EQ(cp437GlyphsIn("ISO-2022-JP")[0xE0], "") << "alpha would need an escape sequence";
}

/// Sets LOCPATH and LC_ALL for one scope.
class ScopedLocale {
  public:
    ScopedLocale(const std::string& locpath, const std::string& locale) {
        save("LOCPATH");
        save("LC_ALL");
        if (!locpath.empty())
            setenv("LOCPATH", locpath.c_str(), 1);
        setenv("LC_ALL", locale.c_str(), 1);
    }
    ~ScopedLocale() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    void save(const char* name) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>{value} : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ScreenCodesetTest, TheLocaleNamesTheCharacterSet) {
    // The Latin-1 locale is made in the test's own folder where the system has none.
    test::TempDir dir;
    const bool made = std::system(("localedef -i de_DE -f ISO-8859-1 '" +
                                   dir.file("de_DE.ISO-8859-1") + "' >/dev/null 2>&1")
                                      .c_str()) == 0;
    struct LocaleCase {
        const char* locale;
        std::string locpath;
        const char* codeset;
    };
    const LocaleCase cases[] = {
        {"C.UTF-8", "", "UTF-8"},
        {"C", "", "ANSI_X3.4-1968"},
        {"de_DE.ISO-8859-1", made ? dir.path() : "", "ISO-8859-1"},
    };
    for (const LocaleCase& c : cases) {
        const ScopedLocale locale(c.locpath, c.locale);
        if (std::string_view(c.codeset) == "ISO-8859-1" && !made && localeCodeset() != "ISO-8859-1")
            GTEST_SKIP() << "de_DE.ISO-8859-1 is neither installed nor made by localedef "
                            "(package locales)";
        EXPECT_EQ(localeCodeset(), c.codeset) << c.locale;
        EXPECT_EQ(describeTerminal(STDOUT_FILENO, localeCodeset()).codeset, c.codeset) << c.locale;
    }
}

} // namespace
} // namespace pixva
