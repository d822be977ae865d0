// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/vesa.hpp"

namespace pixva {

namespace {

std::uint16_t field16(const std::array<std::uint8_t, kVbeBlockBytes>& block, std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

} // namespace

VbeStatus VesaAccess::call(std::span<std::uint8_t> buffer) {
    bios_.int10(registers_, buffer);
    return static_cast<VbeStatus>(registers_.ax >> 8);
}

VbeStatus VesaAccess::queryController() {
    registers_.ax = 0x4F00;
    registers_.es = 0;
    registers_.di = 0;
    return call(controllerBlock_);
}

VbeStatus VesaAccess::queryMode(std::uint16_t mode) {
    registers_.ax = 0x4F01;
    registers_.cx = mode;
    registers_.es = 0;
    registers_.di = 0;
    return call(modeBlock_);
}

VbeStatus VesaAccess::setMode(std::uint16_t mode) {
    if (queryMode(mode) != kVbeOk)
        return 1;
    // A window of size or step 0 would divide by zero in the bank arithmetic.
    const VesaModeInfo info = modeInfo();
    if (info.winSize == 0 || info.winGranularity == 0)
        return 1;
    registers_.ax = 0x4F02;
    registers_.bx = mode & 0x7FFF; // bit 15 clear: the BIOS clears video memory
    registers_.cx = 0;
    registers_.dx = 0;
    const VbeStatus status = call();
    currentBank_ = kNoBank;
    return status;
}

VbeStatus VesaAccess::setWindowPosition(std::uint8_t window, std::uint16_t position) {
    registers_.ax = 0x4F05;
    registers_.bx = window; // BH = 0: set the position
    registers_.dx = position;
    return call();
}

VesaModeInfo VesaAccess::modeInfo() const {
    return {field16(modeBlock_, 4), field16(modeBlock_, 6), field16(modeBlock_, 18)};
}

std::uint32_t VesaAccess::selectBank(std::uint32_t address) {
    const VesaModeInfo info = modeInfo();
    if (info.winSize == 0 || info.winGranularity == 0)
        return address; // no mode set: nothing to position
    const std::uint32_t windowBytes = std::uint32_t{info.winSize} * 1024;
    const std::uint32_t bank = address / windowBytes;
    const std::uint32_t offset = address % windowBytes;
    if (bank != currentBank_) {
        const std::uint32_t position = bank * info.winSize / info.winGranularity;
        (void)setWindowPosition(0, static_cast<std::uint16_t>(position));
        currentBank_ = static_cast<std::uint16_t>(bank);
    }
    return offset;
}

void VesaAccess::putPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
    const std::uint32_t address = std::uint32_t{y} * modeInfo().xResolution + x;
    const std::uint32_t offset = selectBank(address);
    const auto window = bios_.window();
    // A window smaller than the mode information claims must not be written past.
    if (offset < window.size())
        window[offset] = colour;
}

} // namespace pixva
