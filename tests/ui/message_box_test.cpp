// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pc_keys.hpp"
#include "tests/ui/screen_fixture.hpp"

#include "ui/message_texts.hpp"

namespace pixva::test {
namespace {

// A piece of text expected on the screen. Column and row are screen positions counted from 1, not
// offsets in the box, and the text is converted to code page 437 before its length is used.
struct Line {
    int column;
    int row;
    const char* text; // UTF-8
    int attribute;
};

// Black on colour 11, the colours of the box, its frame and its ordinary text.
constexpr int kBox = attr(0, 11);
// Used for the line that asks for a key.
constexpr int kRedOnBox = attr(4, 11);

// One message code, the name or number handed in with it, and the lines that must appear. An empty
// list of lines means that the box is drawn with nothing in it.
struct MessageCase {
    MessageCode code;
    const char* handedIn;
    std::vector<Line> lines;
};

// The expected texts have the handed-in name already filled in, so the table also checks where it
// goes. MessageCode::Empty must ignore its argument, and values that have no text, such as 26 and
// 0xFFFF, must still give an empty box.
const MessageCase kMessages[] = {
    {MessageCode::Created, "", {{33, 13, "Resource wurde erstellt!", kBox}}},
    {MessageCode::NotCreated,
     "",
     {{36, 12, "Resource konnte nicht", kBox}, {36, 13, "erstellt werden!", kBox}}},
    {MessageCode::Loading, "", {{34, 13, "Resource wird geladen !", kBox}}},
    {MessageCode::NotLoaded,
     "",
     {{36, 12, "Resource konnte nicht", kBox}, {36, 13, "geladen werden!", kBox}}},
    {MessageCode::ReadingHeader,
     "BILD0001.BMP",
     {{32, 12, "Bildheader wird eingelesen!", kBox}, {36, 13, "Datei: BILD0001.BMP", kBox}}},
    {MessageCode::ReadingImages,
     "A.BMP",
     {{33, 12, "Bilder werden eingelesen!", kBox}, {36, 13, "Datei: A.BMP", kBox}}},
    {MessageCode::SearchMiss, "", {{33, 13, "Suchbegriff nicht gefunden!", kBox}}},
    {MessageCode::PaletteInvalid, "", {{34, 13, "Paletten-Nr. ist ungültig!", kBox}}},
    {MessageCode::PaletteTaken,
     "ABCDEFGH",
     {{29, 13, "Paletten-Nr. in ABCDEFGH übernommen!", kBox}}},
    {MessageCode::PaletteCopied,
     "ABCDEFGH.BMP",
     {{36, 12, "Palette wurde aus der", kBox}, {32, 13, "Datei ABCDEFGH.BMP übernommen!", kBox}}},
    {MessageCode::FileNotFound, "", {{36, 13, "Datei nicht gefunden!", kBox}}},
    {MessageCode::WrongBitmapFormat, "", {{36, 13, "Falsches Bitmap-Format!", kBox}}},
    {MessageCode::Printing, "", {{36, 13, "Resource wird gedruckt!", kBox}}},
    {MessageCode::PrinterNotReady, "", {{36, 13, "Drucker nicht bereit!", kBox}}},
    {MessageCode::Exported, "BILD.BMP", {{32, 13, "Bild BILD.BMP exportiert!", kBox}}},
    {MessageCode::Empty, "ignored", {}},
    {MessageCode::HeaderWritten,
     "",
     {{32, 12, "Datei PIXVA.H (für C-Compiler)", kBox}, {39, 13, "wurde erstellt!", kBox}}},
    {MessageCode::SvgaFailed,
     "",
     {{28, 12, "SVGA-Modus konnte nicht initialisiert", kBox},
      {31, 13, "werden (VESA-Treiber geladen?).", kBox},
      {32, 15, " Weiter mit beliebiger Taste...", kRedOnBox}}},
    {MessageCode::Sorting, "", {{32, 13, "Bildnamen werden sortiert...", kBox}}},
    {MessageCode::Checking, "", {{29, 13, "Bitmap-Dateien werden geprüft...", kBox}}},
    {MessageCode::FilesLeftOut,
     "12",
     {{30, 12, "Nicht verpackte Dateien: 12", kBox}, {30, 13, "\"pixva.log\" nennt sie.", kBox}}},
    {MessageCode::ArchiveChanged,
     "",
     {{34, 12, "Resource wurde geändert!", kBox}, {36, 13, "Bitte neu laden (F3).", kBox}}},
    {MessageCode::ImageUnreadable,
     "",
     {{31, 12, "Bild kann nicht gelesen werden!", kBox},
      {31, 13, "Die Bilddaten sind beschädigt.", kBox},
      {32, 15, " Weiter mit beliebiger Taste...", kRedOnBox}}},
    {MessageCode::ArchiveLocked,
     "",
     {{35, 12, "Resource wird gerade von", kBox},
      {31, 13, "einem anderen Programm geändert!", kBox}}},
    {MessageCode::DuplicateName,
     "BILD",
     {{30, 12, "Bild BILD nicht exportiert:", kBox}, {36, 13, "doppelter Name!", kBox}}},
    {MessageCode::AnimationImageMissing,
     "WALK3.BMP",
     {{32, 12, "Animationsbild fehlt:", kBox},
      {36, 13, "WALK3.BMP", kBox},
      {32, 15, " Weiter mit beliebiger Taste...", kRedOnBox}}},
    {static_cast<MessageCode>(26), "", {}},
    {static_cast<MessageCode>(0xFFFF), "", {}},
};

/// The empty box, 40 x 5 cells from (27,11), as UTF-8 rows.
std::vector<std::string> emptyBox() {
    std::vector<std::string> rows;
    std::string top = "╔", middle = "║", bottom = "╚";
    // 38 inner cells and two corners or sides make the width of 40. The strings are UTF-8, where
    // each frame character takes three bytes, so a caller must convert them before using an index
    // as a column.
    for (int i = 0; i < 38; ++i) {
        top += "═";
        middle += " ";
        bottom += "═";
    }
    rows.push_back(top + "╗");
    // Three middle rows between top and bottom make rows 11-15.
    for (int i = 0; i < 3; ++i)
        rows.push_back(middle + "║");
    rows.push_back(bottom + "╝");
    return rows;
}

using MessageBoxTest = ScreenTest;

// Shows all codes one after another and builds for each the box it should leave, in characters and
// colours. The main screen is not drawn again between codes, so text left over from an earlier
// message would be found.
TEST_F(MessageBoxTest, EveryCodeShowsItsTextsInTheirPlaces) {
    screen.drawMainScreen();
    // Taken before any message; the cells outside the box are compared with it after each code.
    const CellGrid mainScreen = console.cells();
    // A long message first: each code must replace it completely.
    screen.showMessage(MessageCode::SvgaFailed, "");
    for (const auto& c : kMessages) {
        screen.showMessage(c.code, utf8ToCp437(c.handedIn));
        const int code = static_cast<int>(c.code);
        // Expected box: the empty one with the lines written over it.
        std::vector<std::string> expected;
        // Converted first, so that each row is 40 bytes and a byte index equals a cell index in
        // the box.
        for (const auto& row : emptyBox())
            expected.push_back(utf8ToCp437(row));
        // Starts with the box colours everywhere; only the cells of a line with its own colour
        // differ.
        std::vector<std::vector<int>> colours(5, std::vector<int>(40, kBox));
        for (const auto& line : c.lines) {
            const std::string bytes = utf8ToCp437(line.text);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // Turns screen positions into box indexes by taking off the corner (27,11).
                // "Resource wurde erstellt!" at column 33, row 13 starts at index 33 - 27 = 6 of
                // box row 13 - 11 = 2.
                const auto column = static_cast<std::size_t>(line.column - 27) + i;
                expected[static_cast<std::size_t>(line.row - 11)][column] = bytes[i];
                colours[static_cast<std::size_t>(line.row - 11)][column] = line.attribute;
            }
        }
        for (int row = 11; row <= 15; ++row) {
            EXPECT_EQ(text(27, row, 40), cp437ToUtf8(expected[row - 11]))
                << "code " << code << ", row " << row;
            // Colours are asserted, not just expected, so one wrong colour ends the test instead
            // of giving hundreds of messages.
            for (int column = 27; column <= 66; ++column)
                ASSERT_EQ(attribute(column, row), colours[row - 11][column - 27])
                    << "code " << code << " at " << column << "," << row;
        }
        // Nothing outside the box.
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                // Skips the 40 x 5 cells of the box, checked above.
                if (row >= 11 && row <= 15 && column >= 27 && column <= 66)
                    continue;
                ASSERT_EQ(console.cell(column, row), mainScreen[(row - 1) * 80 + column - 1])
                    << "code " << code << " wrote " << column << "," << row;
            }
        }
    }
}

// Reads the message table directly, without a screen. Unknown codes must give an empty list, and
// the texts are stored in code page 437, hence the conversion of the expected one.
TEST_F(MessageBoxTest, TableMatchesTheScreenTexts) {
    // The codes without text are empty.
    EXPECT_TRUE(messageLines(MessageCode::Empty).empty());
    EXPECT_TRUE(messageLines(static_cast<MessageCode>(26)).empty());
    // Asserted because the next check reads the third line, which must exist.
    ASSERT_EQ(messageLines(MessageCode::SvgaFailed).size(), 3u);
    // The table holds only the text colour, 4 for red; the background belongs to the box.
    EXPECT_EQ(messageLines(MessageCode::SvgaFailed)[2].colour, 4);
    EXPECT_EQ(messageLines(MessageCode::PaletteInvalid)[0].text,
              utf8ToCp437("Paletten-Nr. ist ungültig!"));
}

// Hands in a name of 60 characters. The line starts at column 36 and the last cell inside the
// frame is 65, which leaves 30 cells: 7 for "Datei: " and 23 for the name. The rest must be cut,
// not written over the frame or beyond it.
TEST_F(MessageBoxTest, LongNameStaysInsideTheBox) {
    screen.drawMainScreen();
    const CellGrid before = console.cells();
    screen.showMessage(MessageCode::ReadingHeader, std::string(60, 'N'));
    EXPECT_EQ(text(36, 13, 30), "Datei: " + std::string(23, 'N'));
    EXPECT_EQ(text(66, 13, 1), "║");
    for (int column = 67; column <= 80; ++column)
        EXPECT_EQ(console.cell(column, 13), before[12 * 80 + column - 1]) << column;
    // Index 13 * 80 is the first cell of row 14, where text running past column 80 would go on.
    EXPECT_EQ(console.cell(1, 14), before[13 * 80]) << "no wrap into the next row";
}

// After the message the cursor stands behind its last line and that line's colours stay set, so a
// later write would continue there. The line starts at column 32 and has 31 characters, so the
// cursor is at 63.
TEST_F(MessageBoxTest, LeavesCursorAfterTextAndColoursSet) {
    screen.drawMainScreen();
    screen.showMessage(MessageCode::SvgaFailed, "");
    EXPECT_EQ(console.cursorColumn(), 32 + 31);
    EXPECT_EQ(console.cursorRow(), 15);
    EXPECT_EQ(console.attribute(), kRedOnBox);
}

// The console takes each message at once, but the terminal gets a repeated one only when 16 ms
// have passed since the last that was sent. A goes out at 0; B at 5 and C at 15 are held back; D
// at 16 goes out. The fake clock makes these times exact.
TEST_F(MessageBoxTest, MessagesReachTheTerminalAtMostOnceAFrameAndNeverStale) {
    struct Step {
        std::uint64_t advanceMs; // clock moved before the message
        const char* name;
        const char* shown; // what the terminal's row 13 holds afterwards, from column 32
    };
    const Step steps[] = {
        {0, "A.BMP", "Bild A.BMP exportiert!"},
        {5, "B.BMP", "Bild A.BMP exportiert!"}, // within the frame: not sent
        {10, "C.BMP", "Bild A.BMP exportiert!"},
        {1, "D.BMP", "Bild D.BMP exportiert!"}, // 16 ms after A: the latest state goes out
        {16, "E.BMP", "Bild E.BMP exportiert!"},
        {400, "F.BMP", "Bild F.BMP exportiert!"},
    };
    screen.drawMainScreen();
    for (const Step& step : steps) {
        // The advance is added to the clock, so the values in the table are distances between
        // messages and not times from the start.
        term.clock.now += step.advanceMs;
        screen.showMessage(MessageCode::Exported, step.name);
        // Reads what the device last received, not the console, which already holds the newer
        // text. Columns 32-53 are the 22 cells of "Bild A.BMP exportiert!".
        EXPECT_EQ(gridRow(term.device.lastCells, 13, 32, 53), step.shown) << step.name;
    }
    // The clock has not moved since F, so this message is held back at first. The pause has to
    // send it before it sleeps, or the user would look at the old one meanwhile.
    screen.showMessage(MessageCode::Exported, "G.BMP");
    screen.pause(400);
    EXPECT_EQ(gridRow(term.device.lastCells, 13, 32, 53), "Bild G.BMP exportiert!")
        << "a pause shows the message skipped before it";
}

// The wait applies only to a repeated message code. Exported follows Printing after 1 ms and is
// sent at once, since it is a different message; the second Exported, again 1 ms later, is held
// back.
TEST_F(MessageBoxTest, TheFirstMessageOfACommandGoesOutHoweverSoonAfterTheLastCommands) {
    screen.drawMainScreen();
    screen.showMessage(MessageCode::Printing, "");
    term.clock.now += 1;
    screen.showMessage(MessageCode::Exported, "A.BMP");
    EXPECT_EQ(gridRow(term.device.lastCells, 13, 32, 53), "Bild A.BMP exportiert!");
    term.clock.now += 1;
    screen.showMessage(MessageCode::Exported, "B.BMP");
    EXPECT_EQ(gridRow(term.device.lastCells, 13, 32, 53), "Bild A.BMP exportiert!")
        << "the same message again waits for the frame";
}

using PromptTest = ScreenTest;

// Draws a prompt with its corner at (33,18), types "ab" and checks the answer, the four rows of
// the box, the colours and the cursor. The input field is the 13 cells 42-54 of row 20.
TEST_F(PromptTest, DrawsTheBoxAndReadsAtTheFirstUnderscore) {
    screen.drawMainScreen();
    // The keys come one a poll, and the cursor checks at the end look at what the device last
    // received during typing.
    term.device.setKeysPerPoll(1);
    term.device.pushKeys({keys::characterKey('a'), keys::characterKey('b'), keys::Enter});
    const std::string typed = screen.inputPrompt(13, 33, 18, "  Neue Grafikresource ");
    EXPECT_EQ(typed, "ab");
    EXPECT_EQ(text(33, 18, 30), "╔═[  Neue Grafikresource   ]═╗");
    EXPECT_EQ(text(33, 19, 30), "║                            ║");
    EXPECT_EQ(text(33, 20, 30), "║        ab___________       ║");
    EXPECT_EQ(text(33, 21, 30), "╚════════════════════════════╝");
    EXPECT_TRUE(spanHas(33, 18, 3, attr(14, 4)));
    // The title has 22 characters including its own blanks, so it covers columns 36-57; the frame
    // goes on at 58.
    EXPECT_TRUE(spanHas(36, 18, 22, attr(15, 4))) << "title white on red";
    EXPECT_TRUE(spanHas(58, 18, 5, attr(14, 4)));
    EXPECT_TRUE(spanHas(33, 19, 30, attr(14, 4)));
    // Only typed characters are white; the underscores behind them keep the yellow of the box.
    EXPECT_TRUE(spanHas(42, 20, 2, attr(15, 4))) << "echo white on red";
    EXPECT_TRUE(spanHas(44, 20, 19, attr(14, 4)));
    EXPECT_TRUE(spanHas(33, 21, 30, attr(14, 4)));
    // While typing the cursor was an underline after the text; afterwards it is hidden.
    EXPECT_EQ(term.device.lastShape, CursorShape::Underline);
    // Two characters from column 42 on leave the cursor at 42 + 2 = 44.
    EXPECT_EQ(term.device.lastCursorColumn, 44);
    EXPECT_EQ(term.device.lastCursorRow, 20);
    EXPECT_EQ(console.cursorShape(), CursorShape::Hidden);
}

// Keys for one prompt, with the answer and the field they must leave. The echo has 13 cells
// whatever maxLength is. enterFollows is false for the cases that Escape ends, where an added
// Enter would stay unread.
struct EditCase {
    const char* what;
    std::uint8_t maxLength;
    std::vector<std::uint16_t> keys; // Enter follows unless the keys end the prompt
    std::string result;
    std::string echo; // cells 42-54 of row 20 afterwards
    bool enterFollows = true;
};

// Runs each list of keys twice, through inputPrompt and through inputPromptUnlessCancelled, which
// must agree on the text. maxLength is one more than the characters taken: 2 takes one, 13 takes
// twelve.
TEST_F(PromptTest, EditingRules) {
    const std::uint16_t bs = keys::Backspace, left = keys::Left, a = keys::characterKey('a'),
                        b = keys::characterKey('b');
    // In the numeric keys the low byte is the character: 0x0231 is "1" and 0x0B30 is "0". An
    // erased cell becomes a blank, so "ab" with one Backspace leaves "a", a blank and eleven
    // underscores. Escape returns an empty answer but leaves the typed text in the field.
    const EditCase cases[] = {
        {"capacity 2 takes one character", 2, {a, b}, "a", "a____________"},
        {"Backspace frees the place again", 2, {a, b, bs, b}, "b", "b____________"},
        {"capacity 13 takes twelve",
         13,
         {0x0231, 0x0332, 0x0433, 0x0534, 0x0635, 0x0736, 0x0837, 0x0938, 0x0A39, 0x0B30, a, b,
          keys::characterKey('c')},
         "1234567890ab",
         "1234567890ab_"},
        {"Backspace on an empty line does nothing", 13, {bs, bs, a}, "a", "a____________"},
        {"erasing leaves a blank, not the underscore", 13, {a, b, bs}, "a", "a ___________"},
        {"Left arrow erases", 13, {a, b, left, left, b}, "b", "b ___________"},
        {"other extended keys are ignored",
         13,
         {a, keys::Right, keys::Home, keys::F1, keys::Up, keys::Delete, b},
         "ab",
         "ab___________"},
        {"Tab, Ctrl+A and other control characters are not taken",
         13,
         {a, keys::Tab, keys::characterKey(0x01), keys::characterKey(0x03),
          keys::characterKey(0x1B - 1), keys::code(0x0E, 0x7F), b},
         "ab",
         "ab___________"},
        {"Escape cancels with the empty answer",
         13,
         {a, b, keys::Escape},
         "",
         "ab___________",
         false},
        {"Escape on an empty line", 2, {keys::Escape}, "", "_____________", false},
        {"empty line", 9, {}, "", "_____________"},
    };
    for (const auto& c : cases) {
        // All keys are queued before the prompt is called, since it returns only after Enter or
        // Escape.
        for (auto key : c.keys)
            term.device.pushKey(key);
        if (c.enterFollows)
            term.device.pushKey(keys::Enter);
        EXPECT_EQ(screen.inputPrompt(c.maxLength, 33, 18, "T"), c.result) << c.what;
        std::string cells;
        // Reads the raw bytes without conversion, which is enough because the expected fields are
        // plain ASCII.
        for (int column = 42; column <= 54; ++column)
            cells.push_back(static_cast<char>(console.cell(column, 20).character));
        EXPECT_EQ(cells, c.echo) << c.what;
        // The prompt must take all its keys, the refused ones too; a key left over would be read
        // by the next case.
        EXPECT_TRUE(term.device.scriptEmpty()) << c.what;
    }
    // The same keys again: only Escape tells a cancel from an empty answer.
    for (const auto& c : cases) {
        for (auto key : c.keys)
            term.device.pushKey(key);
        if (c.enterFollows)
            term.device.pushKey(keys::Enter);
        const auto answer = screen.inputPromptUnlessCancelled(c.maxLength, 33, 18, "T");
        // In this table enterFollows is false exactly where Escape ends the prompt. The case with
        // only Enter must therefore give an answer that is present but empty.
        EXPECT_EQ(answer.has_value(), c.enterFollows) << c.what;
        // A cancelled prompt counts as the empty string here, to match what inputPrompt returned
        // for the same keys.
        EXPECT_EQ(answer.value_or(""), c.result) << c.what;
    }
}

// Types thirteen characters into a field that takes twelve. They fill columns 42-53, the
// thirteenth is refused, and the cursor waits on the underscore at column 54 instead of leaving
// the field.
TEST_F(PromptTest, TwelfthCharacterLeavesCursorOnTheLastUnderscore) {
    term.device.setKeysPerPoll(1);
    for (int i = 0; i < 13; ++i)
        term.device.pushKey(keys::characterKey('a'));
    term.device.pushKey(keys::Enter);
    screen.inputPrompt(13, 33, 18, "T");
    EXPECT_EQ(console.cell(53, 20).character, 'a');
    EXPECT_EQ(console.cell(54, 20).character, '_');
    EXPECT_EQ(term.device.lastCursorColumn, 54);
}

using HelpScreenTest = ScreenTest;

// Checks the help page row by row: the title on row 1, the 23 lines on rows 2-24, and the hint and
// key prompt on row 25. Characters and colours are compared up to column 80.
TEST_F(HelpScreenTest, FullScreenOfTextThenWaitsForAKey) {
    const char* const lines[] = {
        "Mit 'F2 - Neu' werden alle Bitmap-Dateien aus dem aktuellen Verzeichnis in eine",
        "Datei geschrieben. Die Bitmaps müssen dem vorgeschriebenen Format entsprechen:",
        "256 Farben / Unkomprimiert (RGB encoded). ",
        "Mit 'F3 - Laden' wird eine bereits erstellte Resource geladen. ",
        "Mit 'F4 - Suchen' wird ein bis zu achtstellig einzugebener Name mit allen",
        "Namen der Resource verglichen. Wenn eine Übereinstimmung erfolgt, wird das",
        "gefundene Bild fokussiert.",
        "Mit 'F5 - Palette' wird im ersten Schritt die Paletten-Nr. des fokussierten",
        "und der markierten Bilder geändert (mögl. Werte: 0-9). Im zweiten Schritt kann",
        "die Farbpalette des fokussierten Bildes aus der Originaldatei in die Resource",
        "übernommen werden.",
        "Mit 'F6 - Drucken' werden durch Eingabe von 'm' die Infos des fokussierten und",
        "der markierten Bilder ausgedruckt. Durch Eingabe von 'a' werden alle",
        "Informationen der Resource ausgedruckt.",
        "Mit 'F7 - Export' wird das fokussierte und die markierten Bilder als BMP-Datei",
        "gespeichert. Bereits vorhandene Dateien werden überschrieben.",
        "Mit 'F8 - C-Header' wird eine C-Konforme Headerdatei mit dem Datentyp, der",
        "Deklaration und eine numerische Aufzählung der Sprites erstellt (PIXVA.H).",
        "Mit 'RETURN - Anzeigen' wird das fokussierte Bild im Grafikmodus angezeigt.",
        "Mit '[X] Log-Datei' werden BMP-Dateien, die nicht gelesen werden konnten,",
        "in eine Log-Datei mit den Fehlerursachen gelistet (PIXVA.LOG).",
        "Mit '[X] HiRes' können Bilder in SVGA (bis 1024*768) eingelesen werden.",
        "Mit '[X] Sort.-Name' werden alle Bilder sortiert nach Dateinamen eingelesen.",
    };
    screen.drawMainScreen();
    // Queued first because showHelp waits for a key. Escape ends the wait like another key would.
    term.device.pushKey(keys::Escape);
    screen.showHelp();
    EXPECT_TRUE(term.device.scriptEmpty()) << "one key read";

    // The colours of cells without text; they differ from the text only in the foreground, so an
    // unwritten blank can be told from a written one.
    const int blank = attr(14, 11);
    const std::string title = " PixelVaultMaker-Anleitung (Weitere Infos PIXVA.TXT)";
    // The title has 52 characters and is centred: 14 + 52 + 14 = 80.
    EXPECT_EQ(text(1, 1, 80), std::string(14, ' ') + title + std::string(14, ' '));
    EXPECT_TRUE(spanHas(1, 1, 14, blank));
    EXPECT_TRUE(spanHas(15, 1, 52, attr(14, 4)));
    EXPECT_TRUE(spanHas(67, 1, 14, blank));
    // Row 2 shows lines[0] and row 24 lines[22], hence the index row - 2.
    for (int row = 2; row <= 24; ++row) {
        const std::string line = lines[row - 2];
        // Counted in code page 437, so a line with umlauts is not taken to be longer than it is on
        // the screen.
        const auto length = static_cast<int>(utf8ToCp437(line).size());
        EXPECT_EQ(text(1, row, 80), line + std::string(static_cast<std::size_t>(80 - length), ' '))
            << "row " << row;
        // A blank at the end of a line belongs to the text and has its colour. On row 4 the text
        // is 42 cells long including that blank, so the empty part starts at column 43.
        EXPECT_TRUE(spanHas(1, row, length, attr(0, 11))) << "row " << row;
        EXPECT_TRUE(spanHas(length + 1, row, 80 - length, blank)) << "row " << row;
    }
    // Row 25 is shared by three parts: the hint in columns 1-25, the prompt in 26-58 and 22 empty
    // cells in 59-80.
    EXPECT_EQ(text(26, 25, 33), " Weiter mit beliebiger Taste ... ");
    EXPECT_TRUE(spanHas(26, 25, 33, attr(15, 1)));
    EXPECT_EQ(text(1, 25, 25), "Mit 'A' Animation zeigen.");
    EXPECT_TRUE(spanHas(1, 25, 25, attr(0, 11)));
    EXPECT_TRUE(spanHas(59, 25, 22, blank));
    // The colours left set are those of the prompt and not those of the hint beside it.
    EXPECT_EQ(console.attribute(), attr(15, 1));
    EXPECT_EQ(console.cursorShape(), CursorShape::Hidden);
}

} // namespace
} // namespace pixva::test
