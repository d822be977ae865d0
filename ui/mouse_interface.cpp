// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mouse_interface.hpp"

namespace pixva {

bool MouseInterface::resetMouse() {
    available_ = console_.enableMouse(true);
    return available_;
}

void MouseInterface::releaseMouse() {
    if (available_)
        console_.enableMouse(false);
    available_ = false;
}

std::uint16_t MouseInterface::mouseButtons() {
    // Taken also without mouse support, so that no kept press waits for ever.
    const std::uint16_t buttons = console_.takeMouseButtons();
    return available_ ? buttons : 0;
}

std::uint16_t MouseInterface::mouseColumn() {
    return console_.mouse().column;
}

std::uint16_t MouseInterface::mouseRow() {
    return console_.mouse().row;
}

} // namespace pixva
