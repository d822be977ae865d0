// SPDX-License-Identifier: GPL-3.0-or-later
// Names holding control bytes reach the batch tool's stdout and stderr as "?": a name can
// neither move the cursor nor make the terminal answer into the shell.

#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace pixva::test {
namespace {

/// `text` without its line ends ("\n", and "\n\r" in the report); what remains must hold no
/// control byte, nor a C1 control in UTF-8 (C2 80 to C2 9F).
bool onlyLineEndsAreControlBytes(std::string text) {
    for (std::size_t at; (at = text.find("\n\r")) != std::string::npos;)
        text.erase(at, 2);
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xC2 &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\n') || b == 0x7F;
    });
}

class ControlBytes : public CliTest {
  protected:
    ControlBytes() {
        fixture.images = {patternImage("A\r\nB\x1b", 3, 2), patternImage("\x1b]0;\x07", 2, 2),
                          patternImage("\x1b[6n", 1, 1)};
        fixture.write(work.file("ART.RES"));
        fixture.write(work.file("ART\x1b[6n.RES"));
    }
    ResourceFixture fixture;
};

TEST_F(ControlBytes, NamesReachStdoutAndStderrAsQuestionMarks) {
    struct Case {
        std::vector<std::string> args;
        const char* expected; // in stdout + stderr
    };
    const Case cases[] = {
        // Not plain file names, so not exported: each refusal names the image.
        {{"export", "ART.RES"}, "pixva-cli: A??B? not exported"},
        {{"export", "ART.RES"}, "pixva-cli: ?]0;? not exported"},
        {{"export", "ART.RES"}, "pixva-cli: ?[6n not exported"},
        {{"report", "ART.RES"}, "Nr.:   1     A??B?  Offs:"},
        {{"list", "ART.RES"}, ""},
        {{"list", "--json", "ART.RES"}, "\"A\\r\\nB\\u001b\""},
        // The file name a command was given is printed back too.
        {{"list", "ART\x1b[6n.RES"}, "ART?[6n.RES: 3 images"},
        {{"report", "ART\x1b[6n.RES"}, "Resourcen-Name: ART?[6n.RES"},
        {{"palette", "ART.RES", "3", "NOPE\x1b[6n"}, "no image NOPE?[6n in ART.RES"},
        {{"build", "NEW\x1b]0;X\x07.RES", "--no-log"}, "NEW?]0;X?.RES"},
        {{"unknown\x1b[6n"}, "unknown command unknown?[6n"},
        {{"unknown\xc2\x9f"}, "unknown command unknown?\n"},
        {{"list", "--bad\r"}, "option --bad?"},
        {{"export", "ART.RES", "-o", "OUT\x1b[6n"}, "OUT?[6n is no directory"},
        {{"palette-import", "ART.RES", "1", "PAL\x1b[6n.gpl"}, "PAL?[6n.gpl cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const CliRun run = cli(c.args);
        const std::string both = run.out + run.err;
        EXPECT_TRUE(onlyLineEndsAreControlBytes(run.out)) << run.out;
        EXPECT_TRUE(onlyLineEndsAreControlBytes(run.err)) << run.err;
        EXPECT_NE(both.find(c.expected), std::string::npos) << both;
    }
}

TEST_F(ControlBytes, HeaderWritesTheNamesWithQuestionMarks) {
    ASSERT_EQ(cli({"header", "ART.RES"}).status, 0);
    const std::string text = readFileText(work.file("pixva.h"));
    EXPECT_NE(text.find("       A??B?,\r\n       ?]0;?,\r\n       ?[6n,\r\n"), std::string::npos)
        << text;
    std::string rest = text;
    for (std::size_t at; (at = rest.find("\r\n")) != std::string::npos;)
        rest.erase(at, 2);
    EXPECT_TRUE(onlyLineEndsAreControlBytes(rest)) << rest;
}

} // namespace
} // namespace pixva::test
