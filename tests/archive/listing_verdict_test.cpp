// SPDX-License-Identifier: GPL-3.0-or-later
// The batch tool's listings against the archive reader: on every damaged archive, list,
// list --json and report refuse what the reader refuses and mark the rows it cannot read; and
// the engine's rule against the reader's on randomly damaged archives.

#include "resource/archive_check.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"

#include "pixva_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace pixva::test {
namespace {

// Row i gets the name "A" + i and a width of i + 2 at height 3, so the pixel counts run 6, 9, 12,
// 15, 18. The test rebuilds the names from the row numbers when it composes the expected messages,
// so renaming the images breaks it.
ResourceFixture fiveImages() {
    ResourceFixture f;
    for (unsigned i = 0; i < 5; ++i)
        f.images.push_back(patternImage("A" + std::to_string(i), static_cast<std::uint16_t>(i + 2),
                                        3, static_cast<std::uint8_t>(i)));
    // 9 is the highest palette number a block may name, so the undamaged archive already tests the
    // accepted side of that limit.
    f.images[2].paletteNumber = 9;
    f.fillDistinctPalettes();
    return f;
}

// The row counts from 0, as the reader's index does. Code and reason describe the same fault from
// two sides and have to be changed together.
struct DamagedRow {
    unsigned row;
    pixva_error reader;
    const char* reason; // as the listings name it
};

// One damaged archive with the verdict expected of it. When open is an error, rows has to stay
// empty: the test looks up each listed row in the reader's results, and a refused head yields
// none.
struct Damage {
    const char* what;
    // Edits a copy of the sound file in place. Offsets taken from the fixture describe the
    // undamaged layout, whatever was changed or cut before.
    std::function<void(std::vector<std::uint8_t>&, const ResourceFixture&)> damage;
    pixva_error open = PIXVA_OK;
    const char* headMessage = ""; // on stderr when the head is refused
    // In ascending order, since the expected stderr text is joined from these entries in sequence
    // and compared as a whole.
    std::vector<DamagedRow> rows = {};
};

// Carries neither program nor file name, unlike the other head messages, and is compared with all
// of stderr.
const char* const kNotLoaded = "Resource konnte nicht geladen werden!\n";

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. A case that leaves the defaults, such as "sound", expects exit status 0, an empty stderr
// and no marked row.
const std::vector<Damage>& damages() {
    static const std::vector<Damage> all = {
        {"sound", [](auto&, auto&) {}},
        {"head one byte short", [](auto& b, auto&) { b.resize(kHeadSize - 1); },
         PIXVA_ERROR_SHORT_HEAD, "pixva-cli: DAMAGED.RES: shorter than the head of an archive\n"},
        {"directory without palettes", [](auto& b, auto&) { b.resize(kDirectoryOffset + 100); },
         PIXVA_ERROR_SHORT_HEAD, "pixva-cli: DAMAGED.RES: shorter than the head of an archive\n"},
        {"count 4001", [](auto& b, auto&) { put16(b, 20, 4001); }, PIXVA_ERROR_COUNT,
         "pixva-cli: DAMAGED.RES: image count above 4000\n"},
        {"count 65535", [](auto& b, auto&) { put16(b, 20, 65535); }, PIXVA_ERROR_COUNT,
         "pixva-cli: DAMAGED.RES: image count above 4000\n"},
        {"other identification", [](auto& b, auto&) { b[0] = 'p'; }, PIXVA_ERROR_IDENTIFICATION,
         kNotLoaded},
        {"offset 0",
         [](auto& b, auto&) { put32(b, entryOffsetField(1), 0); },
         PIXVA_OK,
         "",
         {{1, PIXVA_ERROR_OFFSET, "image offset inside the head"}}},
        {"offset inside the palette bank",
         [](auto& b, auto&) { put32(b, entryOffsetField(1), kPaletteBankOffset + 5); },
         PIXVA_OK,
         "",
         {{1, PIXVA_ERROR_OFFSET, "image offset inside the head"}}},
        {"offset at the end",
         [](auto& b, auto&) {
             // An offset equal to the size points one past the last byte, the smallest value that
             // lies outside the file.
             put32(b, entryOffsetField(3), static_cast<std::uint32_t>(b.size()));
         },
         PIXVA_OK,
         "",
         {{3, PIXVA_ERROR_OFFSET, "image offset outside the archive"}}},
        {"offset 0xFFFFFFFF",
         [](auto& b, auto&) { put32(b, entryOffsetField(0), 0xFFFFFFFFu); },
         PIXVA_OK,
         "",
         {{0, PIXVA_ERROR_OFFSET, "image offset outside the archive"}}},
        {"last header cut short",
         [](auto& b, auto& f) { b.resize(f.offsetOf(4) + 10); },
         PIXVA_OK,
         "",
         {{4, PIXVA_ERROR_OFFSET, "image offset outside the archive"}}},
        {"pixel count not width x height",
         [](auto& b, auto& f) { put32(b, f.offsetOf(1) + 12, 7); },
         PIXVA_OK,
         "",
         {{1, PIXVA_ERROR_PIXEL_COUNT, "pixel count differs from width x height"}}},
        {"palette number 10",
         [](auto& b, auto& f) { put16(b, f.offsetOf(2) + 10, 10); },
         PIXVA_OK,
         "",
         {{2, PIXVA_ERROR_PALETTE, "palette number above 9"}}},
        // The low byte alone would name palette 0; the reader takes the whole field.
        {"palette number 256",
         [](auto& b, auto& f) { put16(b, f.offsetOf(2) + 10, 256); },
         PIXVA_OK,
         "",
         {{2, PIXVA_ERROR_PALETTE, "palette number above 9"}}},
        {"last pixel missing",
         [](auto& b, auto&) { b.pop_back(); },
         PIXVA_OK,
         "",
         {{4, PIXVA_ERROR_SHORT_BLOCK, "image pixels run past the end"}}},
        {"width and height overflowing 32 bits",
         [](auto& b, auto& f) {
             // 65535 x 65535 is 4294836225, which still fits the unsigned 32-bit count. The count
             // therefore agrees with the area, and what remains to be refused is the missing pixel
             // data.
             put16(b, f.offsetOf(0) + 16, 65535);
             put16(b, f.offsetOf(0) + 18, 65535);
             put32(b, f.offsetOf(0) + 12, 65535u * 65535u);
         },
         PIXVA_OK,
         "",
         {{0, PIXVA_ERROR_SHORT_BLOCK, "image pixels run past the end"}}},
        // A padding only matters for writing the source bitmap again.
        {"row padding 7", [](auto& b, auto& f) { put16(b, f.offsetOf(1) + 24, 7); }},
        // Two faults in one block: the first in the reader's order is named.
        {"palette 10 and the last pixel missing",
         [](auto& b, auto& f) {
             // Block 4 is the last in the file, so dropping the final byte takes one of its
             // pixels. The palette number is checked before the length.
             put16(b, f.offsetOf(4) + 10, 10);
             b.pop_back();
         },
         PIXVA_OK,
         "",
         {{4, PIXVA_ERROR_PALETTE, "palette number above 9"}}},
        {"pixel count wrong and palette 10",
         [](auto& b, auto& f) {
             // Image 3 is 5 x 3, so a count of 1 disagrees with 15. That check comes before the
             // one on the palette number.
             put32(b, f.offsetOf(3) + 12, 1);
             put16(b, f.offsetOf(3) + 10, 10);
         },
         PIXVA_OK,
         "",
         {{3, PIXVA_ERROR_PIXEL_COUNT, "pixel count differs from width x height"}}},
        {"two rows",
         [](auto& b, auto& f) {
             // One fault sits in a block and the other in the directory. Both have to be reported,
             // so the first bad row must not end the listing.
             put16(b, f.offsetOf(0) + 10, 12);
             put32(b, entryOffsetField(3), 0);
         },
         PIXVA_OK,
         "",
         {{0, PIXVA_ERROR_PALETTE, "palette number above 9"},
          {3, PIXVA_ERROR_OFFSET, "image offset inside the head"}}},
    };
    return all;
}

// Both vectors stay empty when the open fails; otherwise they share the row as index.
struct ReaderVerdict {
    pixva_error open = PIXVA_OK;
    std::vector<pixva_error> rows;
    // Filled for refused rows as well to keep the indexes aligned; the test compares an entry only
    // where the row's code is PIXVA_OK.
    std::vector<std::uint32_t> pixels; // of each row the reader reads
};

// Collects codes without judging them. The loop tests the open result first, so the count is not
// asked of an archive that failed to open.
ReaderVerdict readerVerdict(const std::string& path) {
    ReaderVerdict verdict;
    pixva_archive archive{};
    verdict.open = pixva_archive_open_file(&archive, path.c_str());
    for (unsigned i = 0; verdict.open == PIXVA_OK && i < pixva_archive_count(&archive); ++i) {
        // Zeroed anew for every row, so a refused row cannot show the pixel count of the one
        // before.
        pixva_image image{};
        verdict.rows.push_back(pixva_archive_image(&archive, i, &image));
        verdict.pixels.push_back(image.pixel_count);
    }
    pixva_archive_close(&archive);
    return verdict;
}

/// The rows a listing marks damaged, with the reason where the listing gives it.
using Marks = std::map<unsigned, std::string>;

// Text after the last terminator counts as a line, but a final terminator adds no empty one:
// "a\nb\n" and "a\nb" both give two lines. The terminator must not be empty, or the position would
// stop advancing and the loop would not end.
std::vector<std::string> linesOf(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = text.find(end, at);
        if (next == std::string::npos)
            next = text.size();
        lines.push_back(text.substr(at, next - at));
        at = next + end.size();
    }
    return lines;
}

// Finds the rows by layout: the index stands in the first five columns, where stoul skips leading
// blanks, and the reason runs from the marker to the end of the line.
Marks tableMarks(const std::string& out) {
    Marks marks;
    const std::string marker = "  damaged: ";
    const auto lines = linesOf(out);
    // The first two lines are passed over as they hold no row; shorter output simply gives no
    // marks.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::size_t at = lines[i].find(marker);
        if (at != std::string::npos)
            marks[static_cast<unsigned>(std::stoul(lines[i].substr(0, 5)))] =
                lines[i].substr(at + marker.size());
    }
    return marks;
}

/// Each JSON image row, by index, as its text.
std::map<unsigned, std::string> jsonRows(const std::string& out) {
    // A text search, not a JSON parser: it depends on the exact spacing after "index" and on a row
    // holding no inner closing brace. A repeated index would overwrite the earlier row, which the
    // caller's comparison of sizes then shows.
    std::map<unsigned, std::string> rows;
    const std::string start = "{\"index\": ";
    for (std::size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1))
        rows[static_cast<unsigned>(std::stoul(out.substr(at + start.size())))] =
            out.substr(at, out.find('}', at) - at + 1);
    return rows;
}

// The reason ends at the next quote, so a reason that itself contained an escaped quote would be
// cut there. Rows without the key are left out of the result.
Marks jsonMarks(const std::string& out) {
    Marks marks;
    const std::string key = "\"damaged\": \"";
    for (const auto& [index, row] : jsonRows(out)) {
        const std::size_t at = row.find(key);
        if (at != std::string::npos)
            marks[index] =
                row.substr(at + key.size(), row.find('"', at + key.size()) - at - key.size());
    }
    return marks;
}

// The report numbers its images from 1, so "Nr.:   2" becomes row 1. It gives no cause, hence the
// empty reason that the test fills in later.
Marks reportMarks(const std::string& out) {
    Marks marks;
    // The literal is split after \x84 because the following d is a hex digit and would be taken
    // into the escape. 84 is the a umlaut in code page 437.
    for (const std::string& line : linesOf(out, "\n\r"))
        if (line.rfind("Nr.:", 0) == 0 && line.find("Block besch\x84"
                                                    "digt!") != std::string::npos)
            marks[static_cast<unsigned>(std::stoul(line.substr(4, 4))) - 1] = "";
    return marks;
}

class ListingVerdict : public CliTest {};

// The table stands in the middle: the reader is checked against it first, then the three listings,
// so agreement with the table means agreement with each other.
TEST_F(ListingVerdict, EveryListingRefusesAndMarksWhatTheReaderDoes) {
    const ResourceFixture fixture = fiveImages();
    const struct {
        std::vector<std::string> args;
        Marks (*marks)(const std::string&);
        bool reasons; // the listing names each row's fault itself
    } commands[] = {{{"list", "DAMAGED.RES"}, tableMarks, true},
                    {{"list", "DAMAGED.RES", "--json"}, jsonMarks, true},
                    {{"report", "DAMAGED.RES"}, reportMarks, false}};
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.what);
        std::vector<std::uint8_t> bytes = fixture.bytes();
        d.damage(bytes, fixture);
        writeFileBytes(work.file("DAMAGED.RES"), bytes);

        // The reader's verdict as the table states it.
        const ReaderVerdict reader = readerVerdict(work.file("DAMAGED.RES"));
        ASSERT_EQ(reader.open, d.open);
        // Starts with every row the reader refuses and loses those the table names. Whatever is
        // left is a refusal the table does not mention; the opposite case fails in the comparison
        // of codes.
        std::set<unsigned> refused;
        for (unsigned row = 0; row < reader.rows.size(); ++row)
            if (reader.rows[row] != PIXVA_OK)
                refused.insert(row);
        std::string rowsOnStderr;
        Marks expected;
        for (const DamagedRow& r : d.rows) {
            EXPECT_EQ(reader.rows.at(r.row), r.reader) << "row " << r.row;
            refused.erase(r.row);
            rowsOnStderr +=
                "pixva-cli: image A" + std::to_string(r.row) + " damaged: " + r.reason + "\n";
            expected[r.row] = r.reason;
        }
        EXPECT_TRUE(refused.empty()) << "the reader refuses more rows than the table says";

        for (const auto& c : commands) {
            SCOPED_TRACE(c.args.back());
            const CliRun run = cli(c.args);
            // A refused head must leave stdout empty, so there is no partial listing to parse and
            // the remaining checks are skipped.
            if (d.open != PIXVA_OK) {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.out, "");
                EXPECT_EQ(run.err, d.headMessage);
                continue;
            }
            // One damaged row is enough for status 1, although the other rows are still listed.
            EXPECT_EQ(run.status, d.rows.empty() ? 0 : 1) << run.err;
            EXPECT_EQ(run.err, rowsOnStderr);
            Marks marks = c.marks(run.out);
            // For the report the expected reason is copied in, which reduces the comparison to the
            // row numbers. A row marked by mistake keeps an empty reason and still fails as an
            // extra key.
            if (!c.reasons)
                for (auto& [row, reason] : marks)
                    reason = expected.count(row) ? expected[row] : "";
            EXPECT_EQ(marks, expected) << run.out;
        }
        if (d.open != PIXVA_OK)
            continue;
        // A row the reader reads lists its pixel count, a damaged one never a zero for it.
        const auto json = jsonRows(cli({"list", "DAMAGED.RES", "--json"}).out);
        // Damaged rows must be listed too, so the count equals the reader's. Stopping here on a
        // mismatch keeps the lookups below from throwing.
        ASSERT_EQ(json.size(), reader.rows.size());
        for (unsigned row = 0; row < reader.rows.size(); ++row) {
            const std::string& text = json.at(row);
            // The comma closes the number in the search text, so a count of 9 does not match a row
            // that lists 90.
            if (reader.rows[row] == PIXVA_OK)
                EXPECT_NE(text.find("\"pixels\": " + std::to_string(reader.pixels[row]) + ","),
                          std::string::npos)
                    << text;
            else
                EXPECT_EQ(text.find("\"pixels\": 0,"), std::string::npos) << text;
        }
    }
}

/// The reader's code for an engine fault.
pixva_error readerCode(HeadFault fault) {
    switch (fault) {
    case HeadFault::None:
        return PIXVA_OK;
    case HeadFault::ShortHead:
        return PIXVA_ERROR_SHORT_HEAD;
    case HeadFault::Identification:
        return PIXVA_ERROR_IDENTIFICATION;
    case HeadFault::CountAboveLimit:
        return PIXVA_ERROR_COUNT;
    }
    // Reached by values without a case. No case returns this code, so it cannot be mistaken for
    // one of the mapped faults.
    return PIXVA_ERROR_ARGUMENT;
}

// Two engine faults share PIXVA_ERROR_OFFSET, so a comparison through this function cannot tell an
// offset inside the head from one too near the end.
pixva_error readerCode(BlockFault fault) {
    switch (fault) {
    case BlockFault::None:
        return PIXVA_OK;
    case BlockFault::InsideHead:
    case BlockFault::HeaderPastEnd:
        return PIXVA_ERROR_OFFSET;
    case BlockFault::PixelCountNotArea:
        return PIXVA_ERROR_PIXEL_COUNT;
    case BlockFault::NoSuchPalette:
        return PIXVA_ERROR_PALETTE;
    case BlockFault::PixelsPastEnd:
        return PIXVA_ERROR_SHORT_BLOCK;
    case BlockFault::PaddingTooLarge:
        break; // never a reading fault
    }
    return PIXVA_ERROR_ARGUMENT;
}

TEST(ArchiveRule, TheEngineAndTheReaderAgreeOnRandomDamage) {
    const ResourceFixture fixture = fiveImages();
    const std::vector<std::uint8_t> sound = fixture.bytes();
    // The fixed seed makes a failing round repeatable. The generator's sequence is standard, but
    // the distribution's is left to the library, so another standard library may produce other
    // damage for the same round.
    std::mt19937 random(20261225);
    // Gives 0 to below - 1. The argument must be at least 1, since 0 would wrap to the full 32-bit
    // range.
    const auto pick = [&](std::uint32_t below) {
        return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random);
    };
    // Values near the limits each check draws.
    const auto edgy = [&](std::uint32_t size) -> std::uint32_t {
        // Around size - 26 the offsets leave 27, 26 or 25 bytes, and the padding field at byte 24
        // of a block ends at 26. The last element draws a random number on every call, even when
        // another value is chosen.
        const std::uint32_t values[] = {0,           1,
                                        9,           10,
                                        256,         3999,
                                        4000,        4001,
                                        65535,       kHeadSize - 1,
                                        kHeadSize,   size - 27,
                                        size - 26,   size - 25,
                                        size,        size + 1,
                                        0xFFFFFFFFu, pick(0xFFFFFFFFu)};
        return values[pick(std::size(values))];
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes = sound;
        // Taken before any damage, so the edge values refer to the sound length even after a cut
        // in the same round.
        const auto size = static_cast<std::uint32_t>(bytes.size());
        for (std::uint32_t n = 1 + pick(3); n > 0; --n) {
            const std::uint32_t image = pick(5);
            const std::size_t block = fixture.offsetOf(image);
            const std::uint32_t what = pick(8);
            // Cases 2 to 5 write into the block's header and would run past the end after a cut.
            // Cases 0 and 1 write into the head, which is still whole inside this loop.
            if (what >= 2 && what <= 5 && block + ImageHeader::kSize > bytes.size())
                continue; // that header is cut off already
            switch (what) {
            case 0:
                // The mask keeps the low 16 bits, so 0xFFFFFFFF becomes 65535. A count such as
                // 3999 is within the limit and makes the comparison below visit directory entries
                // beyond the five images.
                put16(bytes, 20, edgy(size) & 0xFFFF); // count
                break;
            case 1:
                put32(bytes, entryOffsetField(image), edgy(size));
                break;
            case 2:
                put16(bytes, block + 10, edgy(size) & 0xFFFF); // palette
                break;
            case 3:
                put32(bytes, block + 12, edgy(size)); // pixel count
                break;
            case 4:
                put16(bytes, block + 16 + 2 * pick(2), edgy(size) & 0xFFFF); // width or height
                break;
            case 5:
                put16(bytes, block + 24, edgy(size) & 0xFFFF); // padding
                break;
            case 6:
                // Leaves 0 to 59 bytes of the chosen block. The minimum keeps an earlier, shorter
                // cut from being filled up again with zeros.
                bytes.resize(std::min<std::size_t>(bytes.size(), block + pick(60)));
                break;
            default: // anywhere, the identification and count as often as the rest
                // The mask is 1 to 255, so the byte is sure to change.
                bytes.at(pick(2) ? pick(ResourceHeader::kSize)
                                 : pick(static_cast<std::uint32_t>(bytes.size()))) ^=
                    static_cast<std::uint8_t>(1 + pick(255));
            }
        }
        // Comes after the other damage, which needs a complete head to write into. Lengths run
        // from 0 to kHeadSize, the last leaving a whole head with no blocks behind it.
        if (pick(20) == 0)
            bytes.resize(pick(kHeadSize + 1));
        SCOPED_TRACE("round " + std::to_string(round));
        pixva_archive archive{};
        const pixva_error open = pixva_archive_open_memory(&archive, bytes.data(), bytes.size());
        const HeadFault head = headFault(bytes, bytes.size());
        ASSERT_EQ(open, readerCode(head));
        for (unsigned row = 0; open == PIXVA_OK && row < pixva_archive_count(&archive); ++row) {
            pixva_image image{};
            const pixva_error reader = pixva_archive_image(&archive, row, &image);
            // The offset is stored low byte first. The top byte is widened before its shift
            // because a value of 128 or more moved up by 24 bits does not fit a signed int.
            const std::uint32_t offset = static_cast<std::uint32_t>(
                bytes[entryOffsetField(row)] | bytes[entryOffsetField(row) + 1] << 8 |
                bytes[entryOffsetField(row) + 2] << 16 |
                static_cast<std::uint32_t>(bytes[entryOffsetField(row) + 3]) << 24);
            // subspan must not start beyond the end, so such offsets get an empty span, and the
            // true offset is passed along separately.
            const std::span<const std::uint8_t> from =
                offset < bytes.size() ? std::span<const std::uint8_t>(bytes).subspan(offset)
                                      : std::span<const std::uint8_t>();
            // The whole 16-bit palette field is judged, as the reader does. The reader also
            // accepts a row padding of 7, so the block goes through asReadable before its fault is
            // compared.
            const ImageBlock block =
                asReadable(imageBlockFrom(from, bytes.size(), offset, PaletteUse::WholeField));
            ASSERT_EQ(reader, readerCode(block.fault)) << "row " << row << " offset " << offset;
        }
        pixva_archive_close(&archive);
    }
}

} // namespace
} // namespace pixva::test
