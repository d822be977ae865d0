// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/hidden_name.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <string_view>
#include <sys/random.h>
#include <unistd.h>

namespace pixva {

namespace {
constexpr std::string_view kTemporaryPrefix = ".pixva-";
} // namespace

HiddenNames::HiddenNames() : pid_(std::to_string(getpid())) {
    // Without random bytes the process number, spread over 32 bits, still sets the seeds of two
    // running processes apart.
    if (getrandom(&seed_, sizeof seed_, 0) != static_cast<ssize_t>(sizeof seed_))
        seed_ ^= static_cast<std::uint32_t>(getpid()) * 2654435761u;
}

std::string HiddenNames::next(const std::string& folder) {
    char suffix[16];
    // Multiplying by an odd number modulo 2^32 keeps distinct counters distinct, so no suffix
    // repeats before the counter wraps. Seed 1 and counter 1 give 40503 ^ 1, written 00009e36.
    std::snprintf(suffix, sizeof suffix, "%08x",
                  static_cast<unsigned>(seed_ ^ (++counter_ * 40503u)));
    return folder + "/" + std::string(kTemporaryPrefix) + pid_ + "-" + suffix;
}

// SIGKILL between naming a finished temporary and renaming it leaves the name behind; the next
// writer in the folder removes such names of processes that no longer exist.
void removeAbandonedTemporaries(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kTemporaryPrefix))
            continue;
        const std::string_view rest = name.substr(kTemporaryPrefix.size());
        const auto dash = rest.find('-');
        if (dash == std::string_view::npos || dash == 0)
            continue;
        long pid = 0;
        const auto [end, fault] = std::from_chars(rest.data(), rest.data() + dash, pid);
        // The digits must reach exactly to the dash, so "81x-" is left alone; zero and negative
        // numbers would make kill address process groups.
        if (fault != std::errc{} || end != rest.data() + dash || pid <= 0 || pid == getpid())
            continue;
        // Signal 0 only tests for the process. EPERM means it exists under another user, so ESRCH
        // alone permits the removal.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace pixva
