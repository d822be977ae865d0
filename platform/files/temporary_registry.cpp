// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/temporary_registry.hpp"

#include "platform/ending_signals.hpp"

#include <array>
#include <cstring>
#include <unistd.h>

namespace pixva {

namespace {
/// Slots are taken and given back with the ending signals blocked; the handler only reads them.
struct PendingTemporary {
    volatile std::sig_atomic_t used = 0;
    std::array<char, 4096> path{};
};
std::array<PendingTemporary, 8> g_pending;
struct sigaction g_previousEnding[std::size(kEndingSignals)];
bool g_endingHandlerInstalled = false;

/// Async-signal-safe: unlink and sigaction only. Removes the temporaries, puts the previous
/// action back and raises the signal again, which that action receives once this returns.
void removePendingOnSignal(int signal) {
    for (const PendingTemporary& pending : g_pending)
        if (pending.used)
            ::unlink(pending.path.data());
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        if (kEndingSignals[i] == signal)
            ::sigaction(signal, &g_previousEnding[i], nullptr);
    ::raise(signal);
}

/// Call with the ending signals blocked. A signal the process ignores stays ignored.
void installEndingHandler() {
    if (g_endingHandlerInstalled)
        return;
    g_endingHandlerInstalled = true;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current {};
        ::sigaction(kEndingSignals[i], nullptr, &current);
        g_previousEnding[i] = current;
        if (current.sa_handler == SIG_IGN)
            continue;
        struct sigaction ours {};
        ours.sa_handler = removePendingOnSignal;
        sigemptyset(&ours.sa_mask);
        ::sigaction(kEndingSignals[i], &ours, nullptr);
    }
}
} // namespace

EndingSignalsBlocked::EndingSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals)
        sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() {
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int registerTemporary(const std::string& path) {
    if (path.size() >= PendingTemporary{}.path.size())
        return -1;
    const EndingSignalsBlocked blocked;
    installEndingHandler();
    for (std::size_t i = 0; i < g_pending.size(); ++i) {
        if (!g_pending[i].used) {
            std::memcpy(g_pending[i].path.data(), path.c_str(), path.size() + 1);
            g_pending[i].used = 1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void releaseTemporaryBlocked(int slot) {
    if (slot >= 0)
        g_pending[static_cast<std::size_t>(slot)].used = 0;
}

void releaseTemporary(int slot) {
    if (slot < 0)
        return;
    const EndingSignalsBlocked blocked;
    releaseTemporaryBlocked(slot);
}

} // namespace pixva
