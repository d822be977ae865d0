// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/write_all.hpp"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace pixva {

// Hands the descriptor what is left of the view until nothing is, dropping from the front what
// each write took.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // Waits for room instead of spinning.
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, 100);
            continue;
        }
        // A write that takes nothing also counts as failure, which keeps the loop from repeating
        // it for ever.
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace pixva
