// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap check: which faults a header has under the size limits, and each fault's log line.

#include "platform/cp437.hpp"
#include "resource/bitmap_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixva {
namespace {

// The signed height is stored as its 32-bit pattern, so -201 becomes 4294967095 and the check has
// to read it back as signed. Fields not set here, such as biCompression, keep the values BmpHeader
// starts with.
BmpHeader acceptable(std::uint32_t width, std::int32_t height) {
    BmpHeader h;
    h.bfType = kBitmapSignature;
    h.biSize = kInfoHeaderSize;
    h.biWidth = width;
    h.biHeight = static_cast<std::uint32_t>(height);
    h.biPlanes = 1;
    h.biBitCount = 8;
    return h;
}

// The change is applied last, so it can override any field that acceptable() has set. The header
// is returned by value and can stand directly in a table row.
template <class Change> BmpHeader with(Change change, std::uint32_t w = 4, std::int32_t h = 4) {
    BmpHeader header = acceptable(w, h);
    change(header);
    return header;
}

TEST(CheckBitmap, EveryFaultOfAHeaderWithItsValue) {
    using K = BitmapFaultKind;
    struct Case {
        const char* what;
        BmpHeader header;
        SizeLimits limits;
        // Compared as a whole, so the order of the faults counts as well as their kinds and
        // values: bit depth, compression, width, then height.
        std::vector<BitmapFault> faults;
    };
    // The limits themselves pass: 320 x 200 is accepted, while 321 columns or 201 rows are not. A
    // height of -201 counts as 201 rows. Width 0xFFFFFFFF is too wide, yet its fault carries the
    // value as -1.
    const Case cases[] = {
        {"acceptable", acceptable(4, 4), kLowResLimits, {}},
        {"at the low limits", acceptable(320, 200), kLowResLimits, {}},
        {"at the high limits", acceptable(1024, 768), kHiResLimits, {}},
        {"one column too wide", acceptable(321, 200), kLowResLimits, {{K::TooWide, 321}}},
        {"one row too high", acceptable(320, 201), kLowResLimits, {{K::TooHigh, 201}}},
        {"top-down rows counted as rows", acceptable(4, -201), kLowResLimits, {{K::TooHigh, 201}}},
        {"top-down within the limits", acceptable(4, -200), kLowResLimits, {}},
        {"width shown signed", acceptable(0xFFFFFFFF, 1), kHiResLimits, {{K::TooWide, -1}}},
        {"12-byte header", with([](BmpHeader& h) { h.biSize = 12; }), kLowResLimits, {}},
        {"version 5 header", with([](BmpHeader& h) { h.biSize = 124; }), kLowResLimits, {}},
        {"RLE8 bottom-up", with([](BmpHeader& h) { h.biCompression = kRle8; }), kLowResLimits, {}},
        {"RLE8 top-down",
         with([](BmpHeader& h) { h.biCompression = kRle8; }, 4, -4),
         kLowResLimits,
         {{K::TopDownRle}}},
        {"every fault after the header at once",
         with(
             [](BmpHeader& h) {
                 // Four faults are expected together, because neither a wrong depth nor a wrong
                 // compression ends the check. The height of -900 is reported as 900 rows.
                 h.biBitCount = 24;
                 h.biCompression = 3;
             },
             2000, -900),
         kHiResLimits,
         {{K::BitDepth, 24}, {K::Compression, 3}, {K::TooWide, 2000}, {K::TooHigh, 900}}},
        {"no signature hides the rest",
         with(
             [](BmpHeader& h) {
                 // The 4-bit depth and the 5000 x 5000 size would add three more faults if the
                 // check went on past the signature.
                 h.bfType = 0x4D43;
                 h.biBitCount = 4;
             },
             5000, 5000),
         kLowResLimits,
         {{K::UnknownSignature}}},
        {"an unknown information header hides the rest",
         with(
             [](BmpHeader& h) {
                 // The size 20 is none of the accepted header sizes. The fault carries that size,
                 // and the depth and dimensions, wrong as well, go unreported.
                 h.biSize = 20;
                 h.biBitCount = 4;
             },
             5000, 5000),
         kLowResLimits,
         {{K::UnknownInfoHeader, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkBitmap(c.header, c.limits), c.faults);
        // The short form must agree with the full check: true exactly when the fault list is
        // empty.
        EXPECT_EQ(isAcceptableBitmap(c.header, c.limits), c.faults.empty());
    }
    // Only the value 1 selects the high limits; the other values tried fall back to the low ones.
    // The loop counts in int so that a failure prints a number and not a character.
    EXPECT_EQ(sizeLimitsFor(1), kHiResLimits);
    for (const int other : {0, 2, 255})
        EXPECT_EQ(sizeLimitsFor(static_cast<std::uint8_t>(other)), kLowResLimits) << other;
}

TEST(CheckBitmap, EachFaultHasItsLogLine) {
    using K = BitmapFaultKind;
    struct Case {
        // Holds the kind, then the value where the line shows one, then the other file's name
        // where the line needs it. A kind without either leaves them out.
        BitmapFault fault;
        // A known compression is shown by name, so 2 gives RLE4, while 99 has no name and is shown
        // as a number.
        const char* line; // UTF-8 of the CP437 line
    } const cases[] = {
        {{K::UnknownSignature}, "Dateikennung unbekannt!"},
        {{K::UnknownInfoHeader, 20}, "Unbekannter Bitmap-Header: 20 Byte!"},
        {{K::BitDepth, 24}, "Falsche Farbtiefe: 24 Bit!"},
        {{K::Compression, 2}, "Kompression RLE4 wird nicht unterstützt!"},
        {{K::Compression, 99}, "Kompression Nr. 99 wird nicht unterstützt!"},
        {{K::TopDownRle}, "Komprimierte Bitmap ist von oben nach unten gespeichert!"},
        {{K::TooWide, -1}, "Falsche Bildbreite: -1 Pixel breit!"},
        {{K::TooHigh, 201}, "Falsche Bildhöhe: 201 Pixel hoch!"},
        {{K::NotDosName}, "Dateiname ist kein DOS-Name (8.3)!"},
        {{K::SameDosName, 0, "HERO.BMP"}, "Gleicher DOS-Name wie HERO.BMP!"},
        {{K::ColourTableCut}, "Farbtabelle ist unvollständig!"},
        {{K::PixelsPastEnd}, "Datei ist kürzer als ihre Bilddaten!"},
        {{K::RunsMalformed}, "Komprimierte Bilddaten sind fehlerhaft!"},
        {{K::RunsTruncated}, "Komprimierte Bilddaten sind unvollständig!"},
        {{K::PastLimit}, "Mehr als 4000 Bilder: Datei bleibt draußen!"},
    };
    // The expected text is converted because the log uses one byte for each umlaut, where this
    // source file has two.
    for (const Case& c : cases)
        EXPECT_EQ(faultText(c.fault), utf8ToCp437(c.line)) << c.line;
}

} // namespace
} // namespace pixva
