// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_speaker.hpp"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>

namespace pixva {

namespace {
// The console ignores a bell length of 2000 ms and more; toneOff cuts the tone short.
constexpr int kLongestBellMs = 1999;
} // namespace

TerminalSpeaker::TerminalSpeaker(std::function<void(std::string_view)> send, bool linuxConsole)
    : send_(std::move(send)), linuxConsole_(linuxConsole) {}

void TerminalSpeaker::toneOn(std::uint16_t hertz) {
    if (linuxConsole_)
        send_("\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(kLongestBellMs) +
              "]\a");
    else
        send_("\a");
    on_ = true;
}

void TerminalSpeaker::toneOff() {
    if (!on_)
        return;
    on_ = false;
    // A bell of 1 ms replaces the running one; then the console's own pitch and length return.
    if (linuxConsole_)
        send_("\x1b[11;1]\a\x1b[10]\x1b[11]");
}

void SleepingTimer::sleepMilliseconds(std::uint16_t milliseconds) {
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::uint64_t SteadyClock::milliseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace pixva
