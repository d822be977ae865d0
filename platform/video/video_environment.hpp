// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The environment variables that configure the video side, read by the composition roots only:
// PIXVA_VBE=absent removes the VESA BIOS, PIXVA_VBE_MODES=101,103 limits its modes (hexadecimal
// numbers).

#include "platform/video/framebuffer.hpp"

namespace pixva {

/// `vbe` and `modes` are the variables' values, nullptr when unset.
VideoConfig videoConfigFrom(const char* vbe, const char* modes);
/// From the process environment.
VideoConfig readVideoConfig();

} // namespace pixva
