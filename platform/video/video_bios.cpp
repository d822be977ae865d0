// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/video_bios.hpp"

#include "platform/vga_colours.hpp"

#include <algorithm>
#include <cstring>

namespace pixva {

namespace {

// Emulates the video services of interrupt 10h on a register set and a byte buffer standing for
// the caller's segment. int10 dispatches on AH and vbe on AL; the VESA calls report their outcome
// in AX. Mode changes from either side meet in switchTo, which resets the window and the palette.
// window and frame are views of the same memory_: the first is the movable part a program writes
// through, the second the visible picture from the start of memory.
constexpr std::uint16_t kVbeSuccess = 0x004F;
constexpr std::uint16_t kVbeFailed = 0x014F;
constexpr std::uint16_t kVbeInvalidInMode = 0x034F;
constexpr std::uint16_t kVbeVersion = 0x0102;
// Counted in units of 64 KiB, so 1 MiB would be reported as 16.
constexpr std::uint16_t kTotalMemoryBlocks = kVideoMemoryBytes / (64 * 1024);
constexpr std::uint16_t kNoClearLegacy = 0x80;
constexpr std::uint16_t kNoClearVesa = 0x8000;
constexpr std::uint16_t kLinearFrameBuffer = 0x4000;
constexpr const char kOemName[] = "PIXVA VGA";

// Controller block: the mode list and the OEM name live in its reserved area, as VBE 1.x
// allows.
constexpr std::size_t kModeListOffset = 34;

// Low byte first, as the x86 caller reads it: 0x0102 is stored as 02 01. The caller must leave
// room for both bytes.
void put16(std::span<std::uint8_t> block, std::size_t at, std::uint16_t v) {
    block[at] = static_cast<std::uint8_t>(v);
    block[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::span<std::uint8_t> block, std::size_t at, std::uint32_t v) {
    put16(block, at, static_cast<std::uint16_t>(v));
    put16(block, at + 2, static_cast<std::uint16_t>(v >> 16));
}

/// Copies a built block to offset `at` of the caller's buffer, as far as the buffer reaches.
void deliver(const std::array<std::uint8_t, kVbeBlockBytes>& block, std::span<std::uint8_t> out,
             std::size_t at) {
    // An offset at or past the end writes nothing, which also keeps the subtraction below from
    // wrapping around.
    if (at >= out.size())
        return;
    const std::size_t n = std::min(block.size(), out.size() - at);
    std::memcpy(out.data() + at, block.data(), n);
}

/// The power-on colour registers: the 16 text colours, a grey ramp, the rest black.
void loadDefaultPalette(std::array<std::uint8_t, kColourRegisters * 3>& palette) {
    palette.fill(0);
    for (std::size_t i = 0; i < kVgaTextColours.size(); ++i) {
        palette[3 * i + 0] = kVgaTextColours[i].red;
        palette[3 * i + 1] = kVgaTextColours[i].green;
        palette[3 * i + 2] = kVgaTextColours[i].blue;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        // Scales 0..15 to the 6-bit range 0..63, rounding down: step 8 gives 504 / 15 = 33 and
        // step 15 gives exactly 63.
        const auto grey = static_cast<std::uint8_t>(i * 63 / 15);
        for (std::size_t c = 0; c < 3; ++c)
            palette[3 * (16 + i) + c] = grey;
    }
}

} // namespace

// The configured list is the one authority on VESA modes; the window functions also use it to tell
// whether the current mode has a movable window.
bool VideoConfig::supports(std::uint16_t mode) const {
    return std::find(vesaModes.begin(), vesaModes.end(), mode) != vesaModes.end();
}

// An unlisted mode, text mode included, gets the default size.
ModeSize modeSize(std::uint16_t mode) {
    switch (mode) {
    case kMode13h:
        return {320, 200};
    case kVesa640x480:
        return {640, 480};
    case kVesa800x600:
        return {800, 600};
    case kVesa1024x768:
        return {1024, 768};
    default:
        return {};
    }
}

VideoBios::VideoBios(VideoConfig config)
    : config_(std::move(config)), memory_(kVideoMemoryBytes, 0) {
    loadDefaultPalette(palette_);
}

// Calls that match no branch leave the registers and the video state as they were.
void VideoBios::int10(Registers& registers, std::span<std::uint8_t> farBuffer) {
    const std::uint8_t function = registers.ah();
    if (function == 0x00) {
        setLegacyMode(registers);
    } else if (registers.ax == 0x1012) {
        // DX is the table's offset in the buffer. It is checked first because subspan past the end
        // is undefined; an empty table then loads nothing.
        const std::size_t at = registers.dx;
        loadColourRegisters(registers, at < farBuffer.size() ? farBuffer.subspan(at)
                                                             : std::span<const std::uint8_t>{});
    } else if (function == 0x4F) {
        vbe(registers, farBuffer);
    }
}

void VideoBios::setLegacyMode(Registers& registers) {
    // Bit 7 is a flag and not part of the number: AL = 0x93 selects mode 0x13 and keeps the memory
    // contents. Other mode numbers are ignored.
    const std::uint16_t mode = registers.al() & 0x7F;
    const bool clear = (registers.al() & kNoClearLegacy) == 0;
    if (mode == kMode13h)
        switchTo(kMode13h, 320, 200, clear);
    else if (mode == kModeText)
        switchTo(kModeText, 0, 0, clear);
}

void VideoBios::loadColourRegisters(Registers& registers, std::span<const std::uint8_t> table) {
    const std::size_t first = registers.bx;
    const std::size_t count = registers.cx;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t reg = first + k;
        // Stops at the last register or the last whole triple, keeping what was loaded so far. A
        // table of 8 bytes fills two registers, as the third would need byte 8.
        if (reg >= kColourRegisters || 3 * k + 2 >= table.size())
            break;
        // Only six bits of a channel are kept, so 0xFF becomes 0x3F.
        for (std::size_t c = 0; c < 3; ++c)
            palette_[3 * reg + c] = table[3 * k + c] & 0x3F;
    }
}

void VideoBios::vbe(Registers& registers, std::span<std::uint8_t> farBuffer) {
    // Without a VBE the call returns with AX unchanged: AL is not 4Fh and AH not 0.
    if (!config_.vbePresent)
        return;
    switch (registers.al()) {
    case 0x00:
        controllerInfo(registers, farBuffer);
        break;
    case 0x01:
        modeInfo(registers, farBuffer);
        break;
    case 0x02:
        setVesaMode(registers);
        break;
    case 0x05:
        windowControl(registers);
        break;
    default:
        registers.ax = kVbeFailed;
        break;
    }
}

// Builds the block in a local array and copies it out at the end, so a short caller's buffer
// truncates the answer but is never overrun. Fields not set here stay zero.
void VideoBios::controllerInfo(Registers& registers, std::span<std::uint8_t> out) const {
    std::array<std::uint8_t, kVbeBlockBytes> block{};
    std::memcpy(block.data(), "VESA", 4);
    put16(block, 4, kVbeVersion);
    std::size_t at = kModeListOffset;
    for (std::uint16_t mode : config_.vesaModes) {
        // Two bytes for this mode and two for the terminator must still fit; modes beyond that are
        // dropped from the list.
        if (at + 2 + 2 > block.size())
            break;
        put16(block, at, mode);
        at += 2;
    }
    // 0xFFFF ends the mode list. With three modes the list fills bytes 34 to 39, the terminator
    // sits at 40 and the name starts at 42.
    put16(block, at, 0xFFFF);
    at += 2;
    const std::size_t oemAt = at;
    std::memcpy(block.data() + oemAt, kOemName, sizeof kOemName);
    // Far pointers into the caller's block: ES stays, the offsets count from DI.
    put16(block, 6, static_cast<std::uint16_t>(registers.di + oemAt));
    put16(block, 8, registers.es);
    put32(block, 10, 0); // capabilities: fixed 6-bit DAC
    // The offset is relative to the caller's segment and not to the block: with DI = 0x200 the
    // list is at 0x222.
    put16(block, 14, static_cast<std::uint16_t>(registers.di + kModeListOffset));
    put16(block, 16, registers.es);
    put16(block, 18, kTotalMemoryBlocks);
    deliver(block, out, registers.di);
    registers.ax = kVbeSuccess;
}

void VideoBios::modeInfo(Registers& registers, std::span<std::uint8_t> out) const {
    // Drops the flag bits above the nine-bit mode number before the lookup.
    const std::uint16_t mode = registers.cx & 0x1FF;
    if (!config_.supports(mode)) {
        registers.ax = kVbeFailed;
        return;
    }
    const ModeSize size = modeSize(mode);
    std::array<std::uint8_t, kVbeBlockBytes> block{};
    put16(block, 0, 0x001B); // ModeAttributes: supported, extended, colour, graphics
    block[2] = 0x07;         // WinAAttributes: present, readable, writable
    block[3] = 0x00;         // WinBAttributes: no window B
    put16(block, 4, config_.winGranularityKb);
    put16(block, 6, config_.winSizeKb);
    put16(block, 8, kVideoSegment); // WinASegment
    put16(block, 10, 0);            // WinBSegment
    put32(block, 12, 0);            // WinFuncPtr: use function 4F05h
    // One byte per pixel and no padding, so a scan line is as many bytes as the mode is wide;
    // frame relies on the same layout.
    put16(block, 16, size.width);   // BytesPerScanLine
    put16(block, 18, size.width);   // XResolution
    put16(block, 20, size.height);  // YResolution
    block[22] = 8;                  // XCharSize
    block[23] = 16;                 // YCharSize
    block[24] = 1;                  // NumberOfPlanes
    block[25] = 8;                  // BitsPerPixel
    block[26] = 1;                  // NumberOfBanks
    block[27] = 4;                  // MemoryModel: packed pixel
    block[28] = 0;                  // BankSize
    const std::size_t frameBytes = std::size_t{size.width} * size.height;
    // The count leaves out the first page. With 1 MiB of memory, 640x480 takes 307200 bytes, three
    // pages fit and 2 is stored.
    block[29] = static_cast<std::uint8_t>(kVideoMemoryBytes / frameBytes - 1); // image pages
    block[30] = 1;                                                             // reserved
    deliver(block, out, registers.di);
    registers.ax = kVbeSuccess;
}

void VideoBios::setVesaMode(Registers& registers) {
    const std::uint16_t request = registers.bx;
    // BX carries the mode in its low nine bits and flags at the top: 0x8101 asks for mode 0x101
    // without clearing memory.
    const auto mode = static_cast<std::uint16_t>(request & 0x1FF);
    const bool clear = (request & kNoClearVesa) == 0;
    // Memory is reachable only through the window, so a linear frame buffer is refused before
    // anything changes.
    if ((request & kLinearFrameBuffer) != 0) {
        registers.ax = kVbeFailed;
        return;
    }
    // The two standard modes are always there; the VESA ones as the card offers them.
    if (mode != kMode13h && mode != kModeText && !config_.supports(mode)) {
        registers.ax = kVbeFailed;
        return;
    }
    const ModeSize size = modeSize(mode);
    switchTo(mode, size.width, size.height, clear);
    registers.ax = kVbeSuccess;
}

// BH = 1 reads the position back in DX and BH = 0 sets it. Every refusal comes before the
// assignment, so a failed call leaves the window where it was.
void VideoBios::windowControl(Registers& registers) {
    if (!config_.supports(mode_)) {
        registers.ax = kVbeInvalidInMode;
        return;
    }
    if (registers.bl() != 0) { // only window A exists
        registers.ax = kVbeFailed;
        return;
    }
    if (registers.bh() == 1) {
        registers.dx = windowPosition_;
        registers.ax = kVbeSuccess;
        return;
    }
    if (registers.bh() != 0) {
        registers.ax = kVbeFailed;
        return;
    }
    // DX counts granularity units: with a granularity of 64 KB, position 2 starts at byte 131072.
    // The widening to size_t comes before the multiplication.
    const std::size_t base = std::size_t{registers.dx} * config_.winGranularityKb * 1024;
    if (base >= memory_.size()) {
        registers.ax = kVbeFailed;
        return;
    }
    // The bound just checked is what windowBase and window depend on: a stored position starts
    // inside the memory.
    windowPosition_ = registers.dx;
    ++windowMoves_;
    registers.ax = kVbeSuccess;
}

// The window position and palette are reset even when the caller asked to keep the memory, so a
// custom palette has to be loaded after the mode is set.
void VideoBios::switchTo(std::uint16_t mode, std::uint16_t width, std::uint16_t height,
                         bool clear) {
    mode_ = mode;
    width_ = width;
    height_ = height;
    windowPosition_ = 0;
    if (clear)
        std::fill(memory_.begin(), memory_.end(), std::uint8_t{0});
    loadDefaultPalette(palette_);
}

// Outside the listed VESA modes there is no window to move, and the view starts at byte 0.
std::size_t VideoBios::windowBase() const {
    if (!config_.supports(mode_))
        return 0;
    return std::size_t{windowPosition_} * config_.winGranularityKb * 1024;
}

std::span<std::uint8_t> VideoBios::window() {
    const std::size_t base = windowBase();
    std::size_t size = kWindowLimitBytes;
    if (config_.supports(mode_))
        size = std::min(size, std::size_t{config_.winSizeKb} * 1024);
    // Near the end of memory the window shrinks to the bytes that remain. The difference cannot go
    // below zero, as windowControl refuses a base at or past the end.
    size = std::min(size, memory_.size() - base);
    return {memory_.data() + base, size};
}

// Independent of the window position. In text mode width and height are 0, so the span is empty.
// It refers to memory_ itself, so later writes show through it.
std::span<const std::uint8_t> VideoBios::frame() const {
    return {memory_.data(), std::size_t{width_} * height_};
}

} // namespace pixva
