// SPDX-License-Identifier: GPL-3.0-or-later
// What tmux reports decides whether pictures go past it: passthrough allowed and a pane that is
// the whole window. Past tmux the query and the picture go out wrapped, the picture placing
// itself on the client's rows. Inside GNU screen pictures are symbols in colours it passes on.

#include "platform/terminal/multiplexer.hpp"
#include "platform/terminal/terminal_description.hpp"
#include "platform/terminal/terminal_graphics.hpp"
#include "platform/terminal/terminal_query.hpp"
#include "platform/video/frame_renderer.hpp"
#include "tests/support/kitty_commands.hpp"

#include <gtest/gtest.h>

namespace pixva {
namespace {

/// The bytes tmux hands on: each ESC P tmux; ... ESC \ with its doubled ESCs undone; npos
/// when the wrapping is broken.
std::optional<std::string> unwrapTmux(std::string_view wrapped, std::size_t& strings) {
    // Accepts nothing but a run of complete strings: other text between them, a missing end or a
    // lone ESC gives nullopt. Empty input is valid and gives an empty result with a count of zero.
    std::string out;
    strings = 0;
    while (!wrapped.empty()) {
        if (!wrapped.starts_with("\033Ptmux;"))
            return std::nullopt;
        // ESC, P and the five characters of "tmux;" make seven bytes.
        wrapped.remove_prefix(7);
        ++strings;
        for (;;) {
            if (wrapped.empty())
                return std::nullopt;
            if (wrapped[0] == '\033') {
                if (wrapped.size() < 2)
                    return std::nullopt;
                if (wrapped[1] == '\\') {
                    wrapped.remove_prefix(2);
                    break;
                }
                if (wrapped[1] != '\033')
                    return std::nullopt; // a lone ESC would end the string in tmux
                out.push_back('\033');
                wrapped.remove_prefix(2);
            } else {
                out.push_back(wrapped[0]);
                wrapped.remove_prefix(1);
            }
        }
    }
    return out;
}

TEST(TmuxReport, PassthroughAndAWholeWindowLetPicturesPast) {
    struct Case {
        const char* what;
        const char* line;
        bool passes;
        // Client rows taken by status lines above the pane, by which a picture drawn past tmux has
        // to move down.
        int top;
    };
    // allow-passthrough|pane w|h|window w|h|client w|h|status|status-position|TERM|type
    const Case cases[] = {
        {"one pane, status below", "1|160|49|160|49|160|50|on|bottom|xterm|XTerm(379)\n", true, 0},
        {"status on top", "1|160|49|160|49|160|50|on|top|xterm|XTerm(379)", true, 1},
        {"two status lines on top", "1|80|22|80|22|80|24|2|top|xterm-kitty|", true, 2},
        {"no status line", "1|80|25|80|25|80|25|off|bottom|xterm|", true, 0},
        {"later tmux: on", "on|80|24|80|24|80|25|on|bottom|xterm|", true, 0},
        {"later tmux: all", "all|80|24|80|24|80|25|on|bottom|xterm|", true, 0},
        {"passthrough not allowed", "0|160|49|160|49|160|50|on|bottom|xterm|", false, 0},
        {"a pane beside another", "1|80|49|160|49|160|50|on|bottom|xterm|", false, 0},
        {"a pane above another", "1|160|24|160|49|160|50|on|bottom|xterm|", false, 0},
        {"a window larger than the client", "1|200|60|200|60|160|50|on|bottom|xterm|", false, 0},
        {"the window and the status line overflow", "1|160|50|160|50|160|50|on|bottom|xterm|",
         false, 0},
    };
    // Pictures pass when the pane is as large as the window and the window fits the client
    // together with its status lines. In the first case 49 rows and one status line fill the
    // client's 50; with a window of 50 rows the same line makes 51, and the report refuses. The
    // status lines count towards top only when they stand on top: "on" is one, "2" is two, "off"
    // none.
    for (const Case& c : cases) {
        const auto report = parseTmuxReport(c.line);
        ASSERT_TRUE(report) << c.what;
        EXPECT_EQ(report->picturesPass(), c.passes) << c.what;
        EXPECT_EQ(report->top, c.top) << c.what;
    }
    const auto named = parseTmuxReport("1|160|49|160|49|160|50|on|bottom|xterm|XTerm(379)\n");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->outerTerm, "xterm");
    EXPECT_EQ(named->outerType, "XTerm(379)") << "without the line feed";
}

TEST(TmuxReport, AnythingElseIsNoReport) {
    // The type may be empty, as in several reports above, but the bar before it must be there.
    // Numbers have to be plain digits to the end and within range, so a sign, a trailing letter,
    // an empty client size or eleven digits spoil the whole line.
    for (const char* line : {
             "", "no server running on /tmp/tmux-0/default",
             "1|160|49|160|49|160|50|on|bottom|xterm", // a field short
             "1|160|49|160|49|||on|bottom||",          // no client attached
             "1|-160|49|160|49|160|50|on|bottom|xterm|",
             "1|160|49|160|49|160|99999999999|on|bottom|xterm|",
             "1|160x|49|160|49|160|50|on|bottom|xterm|",
             "1|160|49|160|49|160|50|9|bottom|xterm|", // more status lines than tmux has
         })
        EXPECT_FALSE(parseTmuxReport(line)) << line;
}

TEST(TmuxWrapping, EveryEscapeDoubledInOneString) {
    // The sixel ends with its own ESC \, which would close tmux's string early if its ESC were not
    // doubled.
    const std::string sixel = "\033P0;1;0q\"1;1;4;6#0;2;0;0;0#0~~~~\033\\";
    const std::string big(300000, '~'); // longer than any piece tmux would get
    // The last input is a single ESC, the shortest payload in which a missed doubling would break
    // the closing sequence.
    for (const std::string& bytes : {sixel, "\033[3;5H" + big + sixel, std::string("\033")}) {
        std::size_t strings = 0;
        const auto handedOn = unwrapTmux(wrapForTmux(bytes), strings);
        ASSERT_TRUE(handedOn);
        EXPECT_EQ(*handedOn, bytes);
        // Whatever its length, the payload must stay in one string here, the 300000 byte one
        // included; splitting between whole commands is left to wrapCommandsForTmux.
        EXPECT_EQ(strings, 1u) << "tmux resets the terminal after each string";
    }
}

TEST(TmuxWrapping, CommandsOfMegabytesPassInWholeOnesWithinTmuxsLimit) {
    // Kitty's chunks: 4096 base64 characters each, an escape at either end.
    const auto command = [](std::size_t i, std::size_t length) {
        return "\033_Gi=" + std::to_string(i) + ",m=1;" + std::string(length, 'A') + "\033\\";
    };
    // The loop stops just past three times the limit. That cannot fit into three strings, and it
    // fits into four as long as each leaves less than about one chunk unused, which is why four
    // are expected below.
    std::string megabytes;
    for (std::size_t i = 0; megabytes.size() < 3 * kLongestTmuxPassthrough; ++i)
        megabytes += command(i, 4096);
    // The payload alone is as long as the limit, so with its escapes and the wrapping the command
    // is certainly over it.
    const std::string oneLong = command(0, kLongestTmuxPassthrough); // longer than tmux takes
    struct Case {
        const char* what;
        std::string commands;
        std::size_t strings;
    };
    // A command that is too long still goes out whole, in a string of its own. The short ones
    // before and after it may not share that string, which makes three.
    const Case cases[] = {
        {"megabytes of chunks", megabytes, 4},
        {"one command", command(0, 10), 1},
        {"one command too long to pass", command(1, 10) + oneLong + command(2, 10), 3},
        {"nothing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wrapped = wrapCommandsForTmux(c.commands);
        std::size_t strings = 0;
        std::string handedOn;
        for (std::size_t at = 0; at < wrapped.size();) {
            // A string ends at the first ESC \ whose ESC is not one of a doubled pair.
            std::size_t end = at + 7;
            while (end + 1 < wrapped.size() &&
                   !(wrapped[end] == '\033' && wrapped[end + 1] == '\\'))
                end += wrapped[end] == '\033' ? 2 : 1;
            const std::string_view one = std::string_view(wrapped).substr(at, end + 2 - at);
            std::size_t inOne = 0;
            const auto unwrapped = unwrapTmux(one, inOne);
            ASSERT_TRUE(unwrapped) << "at " << at;
            ++strings;
            // The size is measured on the wrapped string, doubled ESCs and framing included. Only
            // the string with the overlong command is let off.
            if (unwrapped->find(oneLong) == std::string::npos) {
                EXPECT_LE(one.size(), kLongestTmuxPassthrough) << "tmux drops string " << strings;
            }
            // Kitty commands begin with ESC _G and end with ESC \, so a string that has both at
            // its ends was not cut inside a command.
            EXPECT_TRUE(unwrapped->starts_with("\033_G") && unwrapped->ends_with("\033\\"))
                << "a command cut in string " << strings;
            handedOn += *unwrapped;
            at = end + 2;
        }
        EXPECT_EQ(handedOn, c.commands) << "every byte, in order";
        EXPECT_EQ(strings, c.strings);
    }
}

TEST(TmuxWrapping, TheQueryGoesPastOnlyWherePicturesMay) {
    const TmuxReport passes{.passthrough = true, .wholeWindow = true};
    const TmuxReport split{.passthrough = true, .wholeWindow = false};
    const TmuxReport closed{.passthrough = false, .wholeWindow = true};
    // Both flags are needed for the wrapped query. With either one missing the query is the same
    // plain one that a multiplexer without a report gets.
    EXPECT_EQ(startupQuery({.multiplexer = true, .tmux = passes}),
              wrapForTmux(terminalQueryPastTmux()));
    EXPECT_EQ(startupQuery({.multiplexer = true, .tmux = split}), terminalQuery(true));
    EXPECT_EQ(startupQuery({.multiplexer = true, .tmux = closed}), terminalQuery(true));
    EXPECT_EQ(startupQuery({.multiplexer = true}), terminalQuery(true)) << "tmux did not tell";
    EXPECT_EQ(startupQuery({}), terminalQuery(false));

    const TmuxReport onTop{.passthrough = true, .wholeWindow = true, .top = 1};
    // The graphics are set before the route is asked for, because it depends on them as well as on
    // the report: the same report lets a sixel past and keeps symbols inside tmux.
    const auto route = [](const TmuxReport& report, TerminalGraphics graphics) {
        TerminalDescription terminal{.multiplexer = true, .tmux = report};
        terminal.graphics = graphics;
        return terminal.graphicsPassthrough();
    };
    EXPECT_TRUE(route(onTop, TerminalGraphics::Sixel).tmux);
    EXPECT_EQ(route(onTop, TerminalGraphics::Sixel).top, 1);
    EXPECT_FALSE(route(onTop, TerminalGraphics::Symbols256).tmux) << "symbols are tmux's own";
    EXPECT_FALSE(route(split, TerminalGraphics::Sixel).tmux);
}

TEST(TmuxWrapping, ThePicturePlacesItselfOnTheClientsRows) {
    FrameImage frame;
    frame.width = 32;
    frame.height = 20;
    frame.rgb.assign(std::size_t{32} * 20 * 3, 200);
    // 80 by 25 cells on 640 by 400 pixels, which makes a cell 8 by 16.
    const TerminalArea area{80, 25, 80 * 8, 25 * 16};
    const std::string direct = renderFrame(frame, TerminalGraphics::Sixel, area);
    const std::string past =
        renderFrame(frame, TerminalGraphics::Sixel, area, {}, {.tmux = true, .top = 2});
    const std::size_t wrap = past.find("\033Ptmux;");
    ASSERT_NE(wrap, std::string::npos);
    const std::size_t end = past.find("\033\\", past.rfind("\033\033\\") + 3);
    ASSERT_NE(end, std::string::npos);
    std::size_t strings = 0;
    const auto handedOn = unwrapTmux(std::string_view(past).substr(wrap, end + 2 - wrap), strings);
    ASSERT_TRUE(handedOn);
    // The same sixel as straight to the terminal, after a move to its cell two rows lower.
    const std::size_t sixel = direct.find("\033P");
    ASSERT_NE(sixel, std::string::npos);
    // The last escape before the sixel must be the cursor move. Its row and column are read back,
    // so the test does not depend on where the picture is centred or how large it is drawn.
    const std::size_t move = direct.rfind("\033[", sixel);
    int row = 0, column = 0;
    ASSERT_EQ(std::sscanf(direct.c_str() + move, "\033[%d;%dH", &row, &column), 2);
    const std::string image = direct.substr(sixel, direct.rfind("\033\\") + 2 - sixel);
    // With top at 2 a picture that goes to row 5 directly is sent to row 7 of the client. The
    // column stays, since status lines take rows only.
    EXPECT_EQ(*handedOn,
              "\033[" + std::to_string(row + 2) + ";" + std::to_string(column) + "H" + image);
    // The compared part includes the cursor move in tmux's own coordinates; only the copy inside
    // the wrapping is shifted.
    EXPECT_EQ(past.substr(0, wrap), direct.substr(0, sixel)) << "tmux's own screen the same";
}

TEST(TmuxWrapping, ASixelTooLongForTmuxComesAsSymbols) {
    // The largest mode, noise of 256 colours: every band of six rows has a pass for nearly every
    // colour.
    FrameImage noise;
    noise.width = 1024;
    noise.height = 768;
    noise.rgb.resize(std::size_t{1024} * 768 * 3);
    // A fixed seed gives the same noise in each run, so the size checked below does not vary.
    std::uint32_t seed = 25;
    for (std::size_t i = 0; i < noise.rgb.size(); i += 3) {
        seed = seed * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23, because the low bits of such a generator repeat after
        // short periods. The other two channels follow from it modulo 256, which keeps the picture
        // to 256 colours at most: 100 gives 100, 44 and 188.
        const std::uint8_t colour = static_cast<std::uint8_t>(seed >> 16);
        noise.rgb[i] = colour;
        noise.rgb[i + 1] = static_cast<std::uint8_t>(colour * 3);
        noise.rgb[i + 2] = static_cast<std::uint8_t>(colour * 7);
    }
    const TerminalArea area{80, 25, 80 * 16, 25 * 32}; // the picture at its own size
    const std::string direct = renderFrame(noise, TerminalGraphics::Sixel, area);
    // Guards the premise: a sixel that fitted into one string would leave the fallback below
    // untested.
    ASSERT_GT(direct.size(), kLongestTmuxPassthrough) << "the sixel is smaller than meant";
    EXPECT_NE(direct.find("\033P0;1;0q"), std::string::npos) << "straight it is a sixel";
    const std::string past =
        renderFrame(noise, TerminalGraphics::Sixel, area, {}, {.tmux = true, .top = 1});
    EXPECT_EQ(past.find("\033Ptmux;"), std::string::npos) << "a string tmux would drop";
    // The symbols belong to tmux's own screen, so they equal those drawn without any passthrough
    // and top does not shift them. EXPECT_TRUE keeps a failure from printing both long strings.
    EXPECT_TRUE(past == renderFrame(noise, TerminalGraphics::SymbolsTrueColor, area))
        << "symbols instead";
}

TEST(TmuxWrapping, KittyPastTmuxOnlyWherePlaceholdersShow) {
    using enum TerminalGraphics;
    const TmuxReport passes{.passthrough = true, .wholeWindow = true, .outerTerm = "xterm-kitty"};
    const TmuxReport split{.passthrough = true, .wholeWindow = false, .outerTerm = "xterm-kitty"};
    const TmuxReport closed{.passthrough = false, .wholeWindow = true, .outerTerm = "xterm-kitty"};
    // The kitty flag stands for the answer to the query about placeholders. A terminal that merely
    // answered does not have it, even where the outer terminal is named xterm-kitty.
    const TerminalReplies placeholders{.answered = true, .kitty = true};
    const TerminalReplies withoutThem{.answered = true}; // a kitty before placeholders
    struct Case {
        const char* what;
        TerminalDescription terminal;
        TerminalGraphics expected;
    };
    // The refused cases each change one thing in the first one, so every condition is shown to be
    // needed by itself. The colour count matters because the placeholder cells carry the image id
    // as a foreground colour index: a client of 8 colours could not show index 254 unchanged, and
    // the cells would name another image.
    const Case cases[] = {
        {"whole window, passthrough, kitty answered",
         {.term = "tmux-256color",
          .multiplexer = true,
          .tmux = passes,
          .tmuxClientColours = 256,
          .replies = placeholders},
         Kitty},
        {"kitty without placeholders",
         {.term = "tmux-256color",
          .multiplexer = true,
          .tmux = passes,
          .tmuxClientColours = 256,
          .replies = withoutThem},
         Symbols256},
        {"a split pane",
         {.term = "tmux-256color",
          .multiplexer = true,
          .tmux = split,
          .tmuxClientColours = 256,
          .replies = placeholders},
         Symbols256},
        {"passthrough off",
         {.term = "tmux-256color",
          .multiplexer = true,
          .tmux = closed,
          .tmuxClientColours = 256,
          .replies = placeholders},
         Symbols256},
        {"no UTF-8 for the placeholder cells",
         {.term = "tmux-256color",
          .multiplexer = true,
          .codeset = "ISO-8859-1",
          .tmux = passes,
          .tmuxClientColours = 256,
          .replies = placeholders},
         Symbols256},
        {"tmux's client of 8 colours, which would change the image's colour",
         {.term = "tmux-256color",
          .multiplexer = true,
          .tmux = passes,
          .tmuxClientColours = 8,
          .replies = placeholders},
         Symbols256},
        {"tmux's client not in terminfo",
         {.term = "tmux-256color", .multiplexer = true, .tmux = passes, .replies = placeholders},
         Symbols256},
        {"kitty straight, without tmux", {.term = "xterm-kitty", .replies = placeholders}, Kitty},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseTerminalGraphics(c.terminal), c.expected) << c.what;
        TerminalDescription chosen = c.terminal;
        // graphicsPassthrough() looks at the chosen graphics, so the choice has to be stored in
        // the description first.
        chosen.graphics = chooseTerminalGraphics(c.terminal);
        // Kitty without tmux is the case that needs both halves of this condition: the graphics
        // are kitty's, yet nothing is wrapped.
        EXPECT_EQ(chosen.graphicsPassthrough().tmux, c.expected == Kitty && c.terminal.tmux)
            << c.what;
    }
    // The kitty outside is asked whether it knows virtual placements.
    EXPECT_NE(terminalQueryPastTmux().find("U=1"), std::string::npos);
    // It ends with the status report, whose answer tmux hands on.
    EXPECT_TRUE(terminalQueryPastTmux().ends_with("\x1b[5n"));
}

TEST(TmuxWrapping, KittyPicturesPassAsAnImageAndPlaceholderCells) {
    FrameImage frame;
    frame.width = 32;
    frame.height = 20;
    frame.rgb.resize(std::size_t{32} * 20 * 3);
    // The bytes run through 0, 7, 14 and on modulo 256, so rows or channels that changed places
    // would show in the comparison, as they would not in a plain area.
    for (std::size_t i = 0; i < frame.rgb.size(); ++i)
        frame.rgb[i] = static_cast<std::uint8_t>(i * 7);
    const TerminalArea area{80, 25, 80 * 8, 25 * 16};
    const std::string direct = renderFrame(frame, TerminalGraphics::Kitty, area);
    const std::string past =
        renderFrame(frame, TerminalGraphics::Kitty, area, {}, {.tmux = true, .top = 1});

    // Outside the passthrough strings: tmux's own text, the placeholder cells.
    std::string image;
    std::string text;
    // Splits the output in two: what stands between the strings is collected as text for tmux,
    // what the strings contain as commands for the terminal outside. After the last string the
    // rest is text and the loop ends.
    for (std::size_t at = 0; at < past.size();) {
        const std::size_t wrap = past.find("\033Ptmux;", at);
        text += past.substr(at, wrap == std::string::npos ? std::string::npos : wrap - at);
        if (wrap == std::string::npos)
            break;
        std::size_t end = wrap + 7;
        // Doubled ESCs are skipped as pairs, so a kitty command's own terminator does not end the
        // string.
        while (end + 1 < past.size() && !(past[end] == '\033' && past[end + 1] == '\\'))
            end += past[end] == '\033' ? 2 : 1;
        std::size_t strings = 0;
        const auto handedOn =
            unwrapTmux(std::string_view(past).substr(wrap, end + 2 - wrap), strings);
        ASSERT_TRUE(handedOn);
        image += *handedOn;
        at = end + 2;
    }
    EXPECT_EQ(text.find("\033_G"), std::string::npos) << "no kitty command reaches tmux bare";

    // The same pixels as straight to the terminal, sent under the placeholders' id.
    const auto sent = test::kittyCommands(image);
    const auto straight = test::kittyCommands(direct);
    ASSERT_EQ(straight.size(), 2u); // the deletion, the picture
    ASSERT_EQ(sent.size(), 3u);     // the deletion, the picture, its virtual placement
    EXPECT_EQ(sent[0].keys.at("a"), "d");
    EXPECT_EQ(sent[1].keys.at("a"), "t");
    // The id is taken from the transmission and looked for again in the placement and in the
    // cells' colour. All three must agree, or the cells would show nothing or another image.
    const std::string id = sent[1].keys.at("i");
    const auto pixels = test::transmittedImage(sent[1]);
    const auto straightPixels = test::transmittedImage(straight[1]);
    ASSERT_TRUE(pixels && straightPixels);
    EXPECT_EQ(pixels->rgb, straightPixels->rgb);
    const auto& place = sent[2].keys;
    EXPECT_EQ(place.at("a"), "p");
    EXPECT_EQ(place.at("U"), "1");
    EXPECT_EQ(place.at("i"), id);
    // Whole cells of 8 x 16: kitty does not resample the image.
    const int columns = std::stoi(place.at("c"));
    // The area of 640 by 400 pixels in 80 by 25 cells gives the 8 and 16 below, so the image must
    // be an exact multiple of the cell: one of 4 columns would be 32 pixels wide.
    const int rows = std::stoi(place.at("r"));
    EXPECT_EQ(pixels->width, columns * 8);
    EXPECT_EQ(pixels->height, rows * 16);

    // One placeholder cell for each cell of the block, in the image's colour.
    EXPECT_NE(text.find("\033[38;5;" + id + "m"), std::string::npos);
    // Counts the placeholder character alone, which opens each cell; the marks for row and column
    // that follow it are not counted.
    std::size_t cells = 0;
    for (std::size_t at = text.find("\xF4\x8E\xBB\xAE"); at != std::string::npos;
         at = text.find("\xF4\x8E\xBB\xAE", at + 1))
        ++cells;
    EXPECT_EQ(cells, std::size_t(columns) * std::size_t(rows));

    // A block wider than the marks can number: symbols, and no image for cells that do not
    // name it.
    FrameImage wide;
    wide.width = 32;
    wide.height = 2;
    wide.rgb.assign(std::size_t{32} * 2 * 3, 90);
    // The frame is sixteen times as wide as it is high and the area has 400 columns, while the
    // marks number only 297.
    const std::string symbols =
        renderFrame(wide, TerminalGraphics::Kitty, {400, 100, 3200, 1600}, {}, {.tmux = true});
    EXPECT_EQ(symbols.find("\xF4\x8E\xBB\xAE"), std::string::npos);
    EXPECT_EQ(symbols.find("a=t"), std::string::npos);
    ASSERT_TRUE(symbols.starts_with("\033Ptmux;")) << "the picture before goes";
    // The search starts after the first string: three bytes for the command's doubled terminator
    // and two for the end of the wrapping make the 5. Begun earlier, it would find the wrapped
    // command itself, whose doubled ESC before _G also contains ESC _G.
    EXPECT_EQ(symbols.find("\033_G", symbols.find("\033\033\\") + 5), std::string::npos)
        << "nothing for kitty reaches tmux bare";

    // Cleared, the image goes from the terminal outside.
    const std::string cleared = clearFrameSequence(TerminalGraphics::Kitty, {.tmux = true});
    ASSERT_TRUE(cleared.starts_with("\033Ptmux;"));
    std::size_t strings = 0;
    // The same count of 5 cuts the first string out whole, so anything that follows the deletion
    // does not make the unwrapping fail.
    const auto deletion = unwrapTmux(cleared.substr(0, cleared.find("\033\033\\") + 5), strings);
    ASSERT_TRUE(deletion);
    EXPECT_EQ(test::kittyCommands(*deletion).at(0).keys.at("a"), "d");
}

TEST(GnuScreenColours, SymbolsInColoursScreenPassesOn) {
    using enum TerminalGraphics;
    struct Case {
        const char* what;
        TerminalDescription terminal;
        TerminalGraphics expected;
        bool trueColour; // on the main screen
    };
    // Inside screen the colours terminfo gives decide, 8 leading to Symbols16 and 256 to
    // Symbols256, and COLORTERM is passed over because it was inherited from the terminal outside.
    // The last two cases mark the limits of that rule: tmux still follows COLORTERM, and an xterm
    // outside any multiplexer is not held to its 8 colours.
    const Case cases[] = {
        {"screen inside kitty: COLORTERM is kitty's",
         {.term = "screen",
          .colorTerm = "truecolor",
          .multiplexer = true,
          .gnuScreen = true,
          .terminfoColours = 8},
         Symbols16,
         false},
        {"screen with 256 colours",
         {.term = "screen-256color",
          .multiplexer = true,
          .gnuScreen = true,
          .terminfoColours = 256},
         Symbols256,
         false},
        {"screen that answered without sixel",
         {.term = "screen",
          .multiplexer = true,
          .gnuScreen = true,
          .terminfoColours = 8,
          .replies = {.answered = true}},
         Symbols16,
         false},
        {"tmux keeps 24-bit colours",
         {.term = "tmux-256color",
          .colorTerm = "truecolor",
          .multiplexer = true,
          .terminfoColours = 256},
         SymbolsTrueColor,
         true},
        {"xterm of 8 colours by terminfo still gets 256",
         {.term = "xterm", .terminfoColours = 8},
         Symbols256,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseTerminalGraphics(c.terminal), c.expected) << c.what;
        // The main screen's colours are checked beside the pictures', so that both keep to what
        // screen passes on.
        EXPECT_EQ(c.terminal.trueColour(), c.trueColour) << c.what;
    }
}

} // namespace
} // namespace pixva
