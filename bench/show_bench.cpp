// SPDX-License-Identifier: GPL-3.0-or-later
// How long showing a 1024 x 768 image takes, from the key press to the frame sent to the
// terminal: reading and drawing it into the framebuffer, turning the frame into RGB, and
// rendering it for each kind of terminal (written to /dev/null). Also times the whole
// `pixva-cli show --png` run. The limit is 150 ms.
//
// usage: show_bench [RUNS]

#include "platform/video/frame_image.hpp"
#include "platform/video/frame_png.hpp"
#include "platform/video/frame_renderer.hpp"
#include "platform/video/framebuffer.hpp"
#include "platform/video/kitty_encoder.hpp"
#include "platform/video/terminal_frame_presenter.hpp"
#include "resource/archive.hpp"
#include "resource/format.hpp"
#include "viewer/image_drawer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Builds a one-image resource in a temporary folder, then times each stage from drawing it to
// writing the encoded frame, taking the median of several runs. The stages feed one another: the
// framebuffer drawn first is captured as a frame, and that frame goes through every terminal
// renderer. The draw and capture times are added to each rendering time, and these sums decide the
// exit status. The kitty size comparison, the PNG timings and the command-line run are only
// printed, though a failing command-line run ends the bench with 1.
extern char** environ;

namespace {

using namespace pixva;
using Clock = std::chrono::steady_clock;

constexpr double kLimitMs = 150.0;

/// How kitty pictures went out before: raw RGBA in base64, chunks of 4096 characters.
std::string rawKitty(const std::vector<std::uint8_t>& rgba) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(rgba.size() / 3 * 4 + rgba.size() / 3072 * 16 + 64);
    // Each step takes 3072 bytes because that is 1024 whole groups of three, which give exactly
    // 4096 base64 characters, so no group straddles two chunks.
    for (std::size_t at = 0; at < rgba.size(); at += 3072) {
        out += at == 0 ? "\033_Ga=T,f=32,m=1;" : "\033_Gm=1;";
        const std::size_t end = std::min(rgba.size(), at + 3072);
        for (std::size_t i = at; i + 2 < end; i += 3) {
            // Three bytes form a 24-bit number that is cut into four 6-bit digits. The bytes 0, 0,
            // 170 give the digits 0, 0, 2, 42, written as AACq. The top digit needs no mask, since
            // nothing lies above bit 23.
            const unsigned v = unsigned(rgba[i]) << 16 | unsigned(rgba[i + 1]) << 8 | rgba[i + 2];
            out += {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], kDigits[v & 63]};
        }
        out += "\033\\";
    }
    return out;
}

/// The RGBA pixels as indices into their colours, for an indexed PNG.
void indexPixels(const std::vector<std::uint8_t>& rgba, std::vector<std::uint8_t>& indices,
                 std::vector<PngColour>& colours) {
    // Alpha is skipped, so pixels that differ only there share an index. Colours are numbered in
    // the order they first appear.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const PngColour c{rgba[i], rgba[i + 1], rgba[i + 2]};
        auto found = std::find(colours.begin(), colours.end(), c);
        // The iterator returned by insert replaces the old one, which a reallocation would
        // invalidate. Once 256 colours are held, a new one is not added and its pixel gets index
        // 0, so there is still one index per pixel and each fits a byte.
        if (found == colours.end() && colours.size() < 256)
            found = colours.insert(colours.end(), c);
        indices.push_back(std::uint8_t(found == colours.end() ? 0 : found - colours.begin()));
    }
}

// The remainder keeps values in 0 to 63, the range of a 6-bit colour component. Entry 10 of
// palette 3 gives 73 % 64 = 9.
std::uint8_t benchPalette(std::size_t palette, std::size_t entry) {
    return static_cast<std::uint8_t>((entry * 7 + palette) % 64);
}

/// A resource with one 1024 x 768 image of busy content (diagonal bands and noise).
void writeResource(const std::string& path) {
    std::vector<std::uint8_t> out;
    ResourceHeader head;
    std::copy(kIdentification.begin(), kIdentification.end(), head.identification.begin());
    head.hiRes = 1;
    head.imageCount = 1;
    const auto h = head.encode();
    out.insert(out.end(), h.begin(), h.end());
    // The directory has a fixed number of rows, so the unused ones are written too, with a blank
    // name and offset 0.
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        DirectoryEntry e;
        e.recordNumber = static_cast<std::uint16_t>(row + 1);
        e.name = makeName(row == 0 ? "BIG" : " ");
        // The image block follows directly after header, directory and palettes, so this offset
        // must equal the number of bytes written before it. Changing what is written above without
        // changing the offset would make the reader miss the block.
        e.offset = row == 0 ? kHeadSize : 0;
        const auto b = e.encode();
        out.insert(out.end(), b.begin(), b.end());
    }
    for (std::size_t p = 0; p < kPaletteCount; ++p)
        for (std::size_t i = 0; i < 768; ++i)
            out.push_back(benchPalette(p, i));
    ImageHeader ih;
    ih.name = makeName("BIG");
    ih.width = 1024;
    ih.height = 768;
    ih.pixelCount = 1024u * 768u;
    ih.centerX = 512;
    ih.centerY = 384;
    const auto b = ih.encode();
    out.insert(out.end(), b.begin(), b.end());
    std::uint32_t noise = 12345;
    for (std::size_t y = 0; y < 768; ++y)
        for (std::size_t x = 0; x < 1024; ++x) {
            // The unsigned product wraps modulo 2^32, and the seed is fixed, so each run of the
            // bench draws the same picture.
            noise = noise * 1103515245u + 12345u;
            // Bands eight pixels wide plus a noise of 0 to 7. The largest value is (1023 + 767) /
            // 8 + 7 = 230, so the cast to a byte loses nothing.
            out.push_back(static_cast<std::uint8_t>((x + y) / 8 + ((noise >> 16) & 7)));
        }
    // The stream is a temporary that closes at the end of this statement, so the file is flushed
    // before the caller loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// Needs at least one run, because the middle element of an empty list does not exist; main ensures
// that. With an even number it takes the upper of the two middle times, for 4 runs the third
// smallest.
double millisecondsOf(const std::function<void()>& work, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2]; // the median
}

// The comparison uses the unrounded time: 149.96 prints as 150.0 and still counts as within, while
// exactly 150 counts as over.
void report(const std::string& what, double ms) {
    std::printf("%-56s %8.1f ms  %s\n", what.c_str(), ms,
                ms < kLimitMs ? "within 150 ms" : "OVER 150 ms");
}

// Runs the command-line program and waits for it, so a timing around this call covers the whole
// process. Returns its exit code, or -1 when it could not be started or did not exit normally.
int runCli(const std::vector<std::string>& args) {
    std::string binary = PIXVA_BINARY_DIR "/pixva-cli";
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in the vector, so it must be complete before this loop and
    // outlive the spawn; adding a string later could move them.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char** argv) {
    // Text that is no number becomes 0 and is raised to 1, which keeps the median defined.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // The process number keeps benches running at the same time out of each other's folders.
    const auto dir =
        std::filesystem::temp_directory_path() / ("show_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string resource = (dir / "BIG.RES").string();
    writeResource(resource);

    // The archive is loaded once, outside the timing, so the draw time covers only the image. Row
    // 0 is the one written with a real offset.
    const Archive archive = loadArchive(resource).archive;
    const NameRow image = archive.rows[0];

    Framebuffer framebuffer;
    ImageDrawer drawer(framebuffer);
    bool drawn = false;
    const double draw = millisecondsOf(
        [&] { drawn = drawer.drawImage(archive, image) == ShowResult::Shown; }, runs);
    if (!drawn) {
        std::fprintf(stderr, "show_bench: the image could not be drawn\n");
        return 1;
    }
    FrameImage frame;
    // The frame of the last run is kept and serves as input for all the renderings below.
    const double capture = millisecondsOf([&] { frame = captureFrame(framebuffer); }, runs);

    std::printf("1024 x 768 image, median of %d runs\n", runs);
    report("read and draw into the framebuffer", draw);
    report("frame through the colour registers", capture);

    const int devNull = open("/dev/null", O_WRONLY);
    // The area lists columns, rows, and the width and height in pixels: 220 cells of 10 and 60 of
    // 20 make 2200 by 1200. The symbol terminals give 0 for the pixel sizes.
    struct Terminal {
        const char* name;
        TerminalGraphics graphics;
        TerminalArea area;
    };
    // A large window where the frame fits at its own size, and a small one that scales it.
    const Terminal terminals[] = {
        {"kitty, 220x60 cells of 10x20", TerminalGraphics::Kitty, {220, 60, 2200, 1200}},
        {"sixel, 220x60 cells of 10x20", TerminalGraphics::Sixel, {220, 60, 2200, 1200}},
        {"sixel, 80x25 cells of 8x16 (scaled)", TerminalGraphics::Sixel, {80, 25, 640, 400}},
        {"iTerm2, 220x60 cells of 10x20", TerminalGraphics::Iterm2, {220, 60, 2200, 1200}},
        {"symbols true colour, 220x60", TerminalGraphics::SymbolsTrueColor, {220, 60, 0, 0}},
        {"symbols 256 colours, 80x25", TerminalGraphics::Symbols256, {80, 25, 0, 0}},
    };
    bool within = draw + capture < kLimitMs;
    for (const Terminal& t : terminals) {
        std::size_t bytes = 0;
        const double render = millisecondsOf(
            [&] {
                // Writing is timed together with rendering, and the size is carried out of the
                // lambda for the line printed below.
                const std::string out = renderFrame(frame, t.graphics, t.area);
                bytes = out.size();
                (void)writeAll(devNull, out);
            },
            runs);
        const double total = draw + capture + render;
        within = within && total < kLimitMs;
        report(std::string("key to frame sent: ") + t.name, total);
        std::printf("%-56s %8.1f ms  (%zu bytes)\n", "    of it rendering and writing", render,
                    bytes);
    }

    // Kitty pictures against an indexed PNG of the same pixels, and against the raw RGBA in
    // base64 that they were before, in the same run: this frame, and a 320 x 200 picture of
    // four colours in large areas, as palette art often is.
    FrameImage fourColours;
    fourColours.width = 320;
    fourColours.height = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            static constexpr std::uint8_t kColours[4][3] = {
                {0, 0, 170}, {170, 85, 0}, {85, 255, 85}, {255, 255, 255}};
            // The factor x / 80 + 1 shifts the colours differently in each 80-pixel column. At x =
            // 100, y = 50 the index is (2 + 2 * 2) % 4 = 2, the third colour.
            const auto& c = kColours[((x / 40) + (y / 25) * (x / 80 + 1)) % 4];
            fourColours.rgb.insert(fourColours.rgb.end(), c, c + 3);
        }
    const auto kittyAgainstPng = [&](const FrameImage& shown) {
        const TerminalArea area{220, 60, 2200, 1200};
        const FrameLayout layout =
            layoutFrame(shown.width, shown.height, TerminalGraphics::Kitty, area);
        // The picture is laid out and scaled once, outside the timings, so all three encodings
        // start from the same pixels.
        const std::vector<std::uint8_t> pixels = scaledArea(shown, layout);
        std::size_t kittyBytes = 0;
        const double compressed = millisecondsOf(
            [&] {
                const std::string out = encodeKitty(pixels, layout.areaWidth, layout.areaHeight);
                kittyBytes = out.size();
                (void)writeAll(devNull, out);
            },
            runs);
        std::size_t rawBytes = 0;
        const double raw = millisecondsOf(
            [&] {
                const std::string out = rawKitty(pixels);
                rawBytes = out.size();
                (void)writeAll(devNull, out);
            },
            runs);
        std::vector<std::uint8_t> indices;
        std::vector<PngColour> colours;
        indexPixels(pixels, indices, colours);
        std::size_t pngBytes = 0;
        (void)writeIndexedPng(std::uint32_t(layout.areaWidth), std::uint32_t(layout.areaHeight),
                              indices, colours, PngEffort::Default,
                              [&](std::span<const std::uint8_t> bytes) {
                                  // Only the length of each piece is added up; the PNG itself is
                                  // not kept.
                                  pngBytes += bytes.size();
                                  return true;
                              });
        const double ratio = double(kittyBytes) / double(pngBytes);
        std::printf("kitty picture of %dx%d, %zu colours: %zu bytes, %.2f x an indexed PNG of "
                    "%zu (limit 1.2)\n",
                    layout.areaWidth, layout.areaHeight, colours.size(), kittyBytes, ratio,
                    pngBytes);
        std::printf("    %.1f ms compressed against %.1f ms (%zu bytes) raw RGBA: %.2f x\n",
                    compressed, raw, rawBytes, compressed / raw);
        // Writing to /dev/null hides the transfer, which is what the raw bytes cost on a terminal.
        std::printf("    %s\n",
                    ratio <= 1.2 ? "within 1.2 x the indexed PNG" : "over 1.2 x the indexed PNG");
    };
    // Dithered art: neighbouring pixels differ in a few steps, and the picture is scaled up.
    FrameImage dithered;
    dithered.width = 320;
    dithered.height = 200;
    std::uint32_t noise = 2026;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            noise = noise * 1103515245u + 12345u;
            // The level is at most 199, so 255 minus it stays positive. As the whole colour
            // follows from the level, the unscaled picture has at most 200 colours. At x = 100, y
            // = 97 the level is 100 to 103.
            const auto level = static_cast<std::uint8_t>((x * y / 97 + (noise >> 16 & 3)) % 200);
            const std::uint8_t c[3] = {level, static_cast<std::uint8_t>(255 - level),
                                       static_cast<std::uint8_t>(level / 2)};
            dithered.rgb.insert(dithered.rgb.end(), c, c + 3);
        }
    kittyAgainstPng(frame);
    kittyAgainstPng(fourColours);
    kittyAgainstPng(dithered);
    close(devNull);

    const double png = millisecondsOf([&] { (void)encodePng(frame); }, runs);
    report("PNG of the frame", png);
    std::size_t indexedBytes = 0;
    const double indexed = millisecondsOf(
        [&] {
            // Reset in each run, or the size printed would be the sum over all runs.
            indexedBytes = 0;
            (void)writeIndexedPng(framebuffer, [&](std::span<const std::uint8_t> bytes) {
                indexedBytes += bytes.size();
                return true;
            });
        },
        runs);
    report("indexed PNG of the framebuffer (show --png)", indexed);
    std::printf("%-56s %8zu bytes\n", "    its size", indexedBytes);
    const std::string pngPath = (dir / "big.png").string();
    int cliStatus = 0;
    const double cli = millisecondsOf(
        [&] {
            cliStatus = runCli({"-C", dir.string(), "show", "BIG.RES", "BIG", "--png", pngPath});
        },
        runs);
    if (cliStatus != 0) {
        std::fprintf(stderr, "show_bench: pixva-cli show failed (%d)\n", cliStatus);
        std::filesystem::remove_all(dir);
        return 1;
    }
    report("pixva-cli show --png, whole process", cli);

    std::filesystem::remove_all(dir);
    std::printf("%s\n", within ? "all display paths within 150 ms" : "some path over 150 ms");
    // The status reflects only the sums of drawing, capture and rendering, so a slow PNG or
    // command-line run does not change it.
    return within ? 0 : 1;
}
