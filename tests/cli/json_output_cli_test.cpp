// SPDX-License-Identifier: GPL-3.0-or-later
// --json is JSON a script can read: names of any bytes arrive as the text they stand for, and
// none of their bytes reaches a terminal as a control.

#include "platform/cp437.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

using Json = nlohmann::json;

/// Line ends aside, the bytes a terminal acts on: C0 controls, DEL and the C1 controls as UTF-8.
bool holdsNoControl(const std::string& text) {
    // A tab or carriage return fails here too, since a newline is the one control let through. C1
    // controls are the pairs 0xC2 0x80 to 0xC2 0x9F, so 0xC2 0xA0, the no-break space, passes. At
    // the last byte next is 0, which keeps the look-ahead inside the text and matches no pair.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((b < 0x20 && b != '\n') || b == 0x7F || (b == 0xC2 && next >= 0x80 && next < 0xA0))
            return false;
    }
    return true;
}

/// The text as JSON; a failure of the test when it is none.
Json parsed(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        // The null value returned after the failure fails the callers' contains() and is_object()
        // assertions, so they stop before indexing into it.
        ADD_FAILURE() << error.what() << "\n" << text;
        return Json();
    }
}

class JsonOutput : public CliTest {};

TEST_F(JsonOutput, ArchiveNamesOfEveryByteAreTheirCp437Text) {
    ResourceFixture fixture;
    // Eight bytes a name: every byte from 0x80 to 0xFF, then controls and JSON's own quotes.
    for (unsigned first = 0x80; first <= 0xF8; first += 8) {
        std::string name;
        for (unsigned b = first; b < first + 8; ++b)
            name.push_back(static_cast<char>(b));
        // The loop adds 16 images, indices 0 to 15, so the two names added after it are images 16
        // and 17.
        fixture.images.push_back(patternImage(name, 1, 1));
    }
    // ESC [6n asks a terminal for its cursor position, so an unescaped copy in the listing would
    // make the terminal answer.
    fixture.images.push_back(patternImage("\x01\x1b[6n\x7f", 1, 1));
    fixture.images.push_back(patternImage("\"\\\t\r\n\x08\x0c", 1, 1));
    fixture.write(work.file("ODD.RES"));

    const CliRun run = cli({"list", "ODD.RES", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // This asks more than the parse below: JSON demands escapes only below 0x20, while DEL and the
    // C1 controls may legally stand raw in a string.
    EXPECT_TRUE(holdsNoControl(run.out)) << run.out;
    const Json listing = parsed(run.out);
    ASSERT_TRUE(listing.contains("images")) << run.out;
    // The sizes must match before the loops index the list, because a const Json does not check an
    // index that is out of range.
    ASSERT_EQ(listing["images"].size(), fixture.images.size());
    for (std::size_t k = 0; k < fixture.images.size(); ++k)
        EXPECT_EQ(listing["images"][k]["name"], cp437ToUtf8(fixture.images[k].name)) << k;

    // A few of them spelled out: letters, box drawing, the blank at 0xFF, the controls.
    const struct {
        // For the high bytes this is (byte - 0x80) / 8: 0xB0 gives 48 / 8 = 6.
        std::size_t image;
        const char* utf8;
    } spelled[] = {
        {0, "\xC3\x87"},     // 0x80 Ç
        {1, "\xC3\x84"},     // 0x8E Ä
        {6, "\xE2\x96\x91"}, // 0xB0 light shade
        {12, "\xC3\x9F"},    // 0xE1 ß
        {15, "\xC2\xA0"},    // 0xFF no-break space
        {16, "\x01\x1B[6n\x7F"}, {17, "\"\\\t\r\n\b\f"},
    };
    // These literals do not depend on cp437ToUtf8, which supplies the expected names above. A
    // search is used because each high-byte name holds eight characters and only one is spelled
    // out.
    for (const auto& s : spelled) {
        const std::string name = listing["images"][s.image]["name"];
        EXPECT_NE(name.find(s.utf8), std::string::npos) << s.image << ": " << name;
    }
}

TEST_F(JsonOutput, FileNamesThatAreNoUtf8GetAReplacementForEachStrayByte) {
    struct Case {
        const char* label;
        std::string given;    // a picture that is not there
        std::string expected; // the input as the report reads
    };
    // Each stray byte becomes its own U+FFFD, the bytes EF BF BD: E2 96 lacks its third byte and
    // yields two. C2 9B is valid UTF-8 for a C1 control, so it survives parsing unchanged but must
    // be escaped in the raw output.
    const Case cases[] = {
        {"bytes of another encoding", "b\xE4r\xFF.png", "b\xEF\xBF\xBDr\xEF\xBF\xBD.png"},
        {"a sequence cut short", "x\xE2\x96.png", "x\xEF\xBF\xBD\xEF\xBF\xBD.png"},
        {"an overlong form", "\xC0\xAF.png", "\xEF\xBF\xBD\xEF\xBF\xBD.png"},
        {"controls and C1 controls", "a\x1b[6n\x7f\xC2\x9B.png", "a\x1b[6n\x7f\xC2\x9B.png"},
        {"valid UTF-8 stays", "k\xC3\xA4se-\xE2\x96\x91.png", "k\xC3\xA4se-\xE2\x96\x91.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun run = cli({"import", "--json", c.given});
        // With its only input refused the import exits with 1, yet the report on standard output
        // must still be complete.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(holdsNoControl(run.out)) << run.out;
        const Json report = parsed(run.out);
        ASSERT_TRUE(report.contains("refused")) << run.out;
        ASSERT_EQ(report["refused"].size(), 1u) << run.out;
        EXPECT_EQ(report["refused"][0]["input"], c.expected);
        EXPECT_TRUE(report["refused"][0]["reason"].is_string());
        EXPECT_EQ(report["imported"], Json::array());
    }
}

TEST_F(JsonOutput, BuildNamesFilesOfTheFolderAsUtf8) {
    writeBitmap(work.file("A.BMP"), {});
    writeBitmap(work.file("\xE4\x9B.BMP"), {});
    const CliRun run = cli({"build", "OUT.RES", "--json"});
    EXPECT_TRUE(holdsNoControl(run.out)) << run.out;
    const Json report = parsed(run.out);
    ASSERT_TRUE(report.is_object()) << run.out;
    std::vector<std::string> named;
    // The file may land in any of the three lists; only its spelling matters here. These two hold
    // plain names, while refused holds objects with a file member.
    for (const char* list : {"packed", "past_limit"})
        for (const Json& name : report[list])
            named.push_back(name);
    for (const Json& refusal : report["refused"])
        named.push_back(refusal["file"]);
    // Sorting makes the comparison independent of list order; 'A' (0x41) comes before 0xEF because
    // std::string compares bytes as unsigned.
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"A.BMP", "\xEF\xBF\xBD\xEF\xBF\xBD.BMP"}));
}

TEST_F(JsonOutput, ReportsKeepTheirLayoutOfALineForEachObjectInAList) {
    writeBitmap(work.file("A.BMP"), {});
    // The file starts with the BM signature but ends after four bytes, so the build has something
    // to refuse.
    writeTextFile(work.file("BAD.BMP"), "BMxx");
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {"a build that refused a file",
         {"build", "OUT.RES", "--json", "--no-log"},
         "{\"file\": \"OUT.RES\", \"written\": true,\n"
         " \"packed\": [\"A.BMP\"],\n"
         " \"refused\": [\n"
         "  {\"file\": \"BAD.BMP\", \"reasons\": [\"Dateikennung unbekannt!\"]}],\n"
         " \"past_limit\": []}\n"},
        {"an import of one picture and one missing",
         {"import", "--json", "-o", "out", "A.BMP", "nothere.png"},
         "{\"imported\": [\n"
         "  {\"input\": \"A.BMP\", \"output\": \"A.BMP\", \"palette\": null, \"transparent\": 0, "
         "\"made_opaque\": 0}],\n"
         " \"refused\": [\n"
         "  {\"input\": \"nothere.png\", \"reason\": \"cannot be opened\"}],\n"
         " \"transparent\": 0, \"made_opaque\": 0}\n"},
        {"an import of nothing",
         {"import", "--json", "-o", "none", "nothere.png"},
         "{\"imported\": [],\n"
         " \"refused\": [\n"
         "  {\"input\": \"nothere.png\", \"reason\": \"cannot be opened\"}],\n"
         " \"transparent\": 0, \"made_opaque\": 0}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole text is compared, line breaks and final newline included, since parsing would
        // hide a change of layout.
        EXPECT_EQ(cli(c.args).out, c.expected);
    }
    // This has to follow the loop, whose first case needs the bad file. Without it the refused
    // list is empty and must close on its own line as [].
    std::filesystem::remove(work.file("BAD.BMP"));
    EXPECT_EQ(cli({"build", "OUT.RES", "--json", "--no-log"}).out,
              "{\"file\": \"OUT.RES\", \"written\": true,\n"
              " \"packed\": [\"A.BMP\"],\n"
              " \"refused\": [],\n"
              " \"past_limit\": []}\n");
}

} // namespace
} // namespace pixva::test
