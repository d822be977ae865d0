// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a whole buffer to a file descriptor.

#include <string_view>

namespace pixva {

/// Writes all bytes, across short writes, interruptions and a full non-blocking descriptor;
/// false on an error.
bool writeAll(int fd, std::string_view bytes);

} // namespace pixva
