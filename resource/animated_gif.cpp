// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIF files through giflib, written into memory.

#include "resource/animated_gif.hpp"

#include "platform/libraries/gif_library.hpp"
#include "resource/image_pixels.hpp"
#include "resource/palette_file.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace pixva {

namespace {

// Turns animation frames into GIF bytes held in memory. animatedGif opens the archive again, reads
// the image of each row in the group and adds palette, hotspot and transparent index;
// encodeAnimatedGif then checks the frames, sizes a common canvas and drives giflib, which passes
// its output to appendBytes to collect in the vector behind UserData. The calls must keep the
// order of the format: screen, loop extension, then for each frame its graphics control,
// descriptor and rows, with the close last. A failed encoding gives an empty vector, which
// animatedGif reports as a fault.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// Closes the encoder on early returns. A deleter cannot report the result, so the successful path
// releases the pointer and closes the file itself.
struct GifCloser {
    const GifLibrary* api;
    void operator()(GifFileType* gif) const { api->closeFile(gif, nullptr); }
};
struct MapFreer {
    const GifLibrary* api;
    void operator()(ColorMapObject* map) const { api->freeMapObject(map); }
};

bool putLoopForEver(const GifLibrary& api, GifFileType* gif) {
    static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                               'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0}; // sub-block 1, loop count 0: for ever
    // The extension is a leader, its sub-blocks and a trailer, so the order is fixed and the first
    // failure stops the chain.
    return api.putExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           api.putExtensionBlock(gif, sizeof kApplication, kApplication) == GIF_OK &&
           api.putExtensionBlock(gif, sizeof kLoop, kLoop) == GIF_OK &&
           api.putExtensionTrailer(gif) == GIF_OK;
}

bool putFrame(const GifLibrary& api, GifFileType* gif, const AnimationFrame& frame, int left,
              int top, std::uint16_t delay) {
    GraphicsControlBlock control{};
    // The frame's area is cleared before the next one is drawn; otherwise old pixels would show
    // through transparent ones or around a smaller frame.
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    // Index 0 can be the transparent colour, so the test is whether the optional holds a value,
    // not whether that value is zero.
    control.TransparentColor = frame.transparent ? *frame.transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = api.gcbToExtension(&control, extension);
    if (api.putExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
        GIF_OK)
        return false;
    std::array<GifColorType, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {frame.colours[i][0], frame.colours[i][1], frame.colours[i][2]};
    const std::unique_ptr<ColorMapObject, MapFreer> map(api.makeMapObject(256, colours.data()),
                                                        MapFreer{&api});
    if (!map ||
        api.putImageDesc(gif, left, top, frame.width, frame.height, false, map.get()) != GIF_OK)
        return false;
    // giflib takes a pointer to mutable pixels while the frame is const, so each row goes through
    // a copy.
    std::vector<GifPixelType> row(frame.width);
    for (std::size_t y = 0; y < frame.height; ++y) {
        std::copy_n(frame.indices.begin() + static_cast<std::ptrdiff_t>(y * frame.width),
                    frame.width, row.begin());
        if (api.putLine(gif, row.data(), frame.width) != GIF_OK)
            return false;
    }
    return true;
}

} // namespace

std::uint16_t gifFrameDelay(std::size_t frame, unsigned fps) {
    const auto endOf = [fps](std::size_t frames) {
        // Delays are differences of rounded end times, so rounding errors do not add up. At 8
        // frames a second the ends 12.5, 25, 37.5 and 50 round to 13, 25, 38 and 50, which gives
        // delays of 13, 12, 13 and 12. The rate must not be zero; encodeAnimatedGif checks it
        // first.
        return std::llround(static_cast<double>(frames) * 100.0 / fps);
    };
    return static_cast<std::uint16_t>(endOf(frame + 1) - endOf(frame));
}

std::vector<std::uint8_t> encodeAnimatedGif(std::span<const AnimationFrame> frames, unsigned fps) {
    if (frames.empty() || fps < kMinAnimationFps || fps > kMaxAnimationFps)
        return {};
    // The hotspots meet at (left, top); a hotspot may lie outside its frame.
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const AnimationFrame& frame : frames) {
        // putFrame copies rows by width and height alone, so the number of indices must match them
        // exactly.
        if (frame.width == 0 || frame.height == 0 ||
            frame.indices.size() != std::size_t{frame.width} * frame.height)
            return {};
        left = std::max(left, int{frame.hotspotX});
        top = std::max(top, int{frame.hotspotY});
    }
    // A second pass, because the common point must be known before any extent is measured. Frames
    // 20 and 30 wide with hotspots at 10 and 4 give left = 10; they start at 0 and 6, and right
    // becomes 36.
    for (const AnimationFrame& frame : frames) {
        right = std::max(right, left - frame.hotspotX + frame.width);
        bottom = std::max(bottom, top - frame.hotspotY + frame.height);
    }
    // A GIF stores its screen size in 16-bit fields.
    if (right > 0xFFFF || bottom > 0xFFFF)
        return {};
    const GifLibrary* api = gifLibrary();
    if (!api)
        return {};
    std::vector<std::uint8_t> out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(api->open(&out, appendBytes, &error),
                                                GifCloser{api});
    if (!gif)
        return {};
    // Extensions belong to GIF89a, and the version must be set before the screen descriptor writes
    // the file's header.
    api->setGifVersion(gif.get(), true);
    if (api->putScreenDesc(gif.get(), right, bottom, 8, 0, nullptr) != GIF_OK ||
        !putLoopForEver(*api, gif.get()))
        return {};
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (!putFrame(*api, gif.get(), frames[i], left - frames[i].hotspotX,
                      top - frames[i].hotspotY, gifFrameDelay(i, fps)))
            return {};
    // Closing writes the trailer, and frees the file whatever it returns.
    if (api->closeFile(gif.release(), &error) != GIF_OK)
        return {};
    return out;
}

AnimationReport animatedGif(const Archive& archive, const AnimationGroup& group,
                            const Manifest& manifest, unsigned fps) {
    AnimationReport report;
    // ReadMany, unlike Read, makes openHeldArchive take a read lock before it compares the file's
    // stamp, hence the Busy case.
    OpenedArchive opened = openHeldArchive(archive, Access::ReadMany);
    switch (opened.fault) {
    case AccessFault::None:
        break;
    case AccessFault::CannotOpen:
        report.fault = AnimationFault::CannotOpen;
        return report;
    case AccessFault::Changed:
        report.fault = AnimationFault::Changed;
        return report;
    case AccessFault::Busy:
        report.fault = AnimationFault::Busy;
        return report;
    }
    const std::uint64_t size = opened.file.size();
    std::vector<AnimationFrame> frames;
    for (const std::size_t row : group.rows) {
        const NameRow& nameRow = archive.rows[row];
        ImagePixels image = readImagePixels(opened.file, size, nameRow);
        // Tested before the damage check, so that a file altered since it was loaded is not
        // reported as a damaged frame.
        if (image.fault == AccessFault::Changed) {
            report.fault = AnimationFault::Changed;
            return report;
        }
        if (!image.usable() || image.pixels.empty()) {
            report.fault = AnimationFault::Damaged;
            report.frame = nameText(nameRow.name);
            return report;
        }
        AnimationFrame frame;
        frame.width = image.block.header.width;
        frame.height = image.block.header.height;
        frame.hotspotX = image.block.header.centerX;
        frame.hotspotY = image.block.header.centerY;
        frame.indices = std::move(image.pixels);
        frame.colours = widenPalette(archive.palettes[image.block.header.paletteNumber]);
        // The manifest is searched by bitmap name, so the suffix is added to the row's name. A
        // frame without an entry gets no transparent index.
        if (const ManifestImage* entry = manifest.findBitmap(nameText(nameRow.name) + ".BMP"))
            frame.transparent = entry->transparent;
        frames.push_back(std::move(frame));
    }
    report.gif = encodeAnimatedGif(frames, fps);
    // An empty group or a frame rate out of range ends here too, under the same fault as a failing
    // encoder.
    if (report.gif.empty())
        report.fault = AnimationFault::Encoder;
    return report;
}

} // namespace pixva
