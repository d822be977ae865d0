// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/folder_watch.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace pixva {

namespace {
/// SIGINT and SIGTERM held back for a scope and readable from a descriptor meanwhile.
class HeldSignals {
  public:
    HeldSignals() {
        sigemptyset(&held_);
        sigaddset(&held_, SIGINT);
        sigaddset(&held_, SIGTERM);
        if (sigprocmask(SIG_BLOCK, &held_, &previous_) != 0)
            return;
        // Kept apart from the descriptor: when signalfd fails after the block, the destructor must
        // still restore the mask.
        blocked_ = true;
        descriptor_ = signalfd(-1, &held_, SFD_CLOEXEC);
    }
    ~HeldSignals() {
        if (descriptor_ >= 0)
            close(descriptor_);
        if (blocked_)
            sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    int descriptor() const { return descriptor_; }

  private:
    sigset_t held_{};
    sigset_t previous_{};
    bool blocked_ = false;
    int descriptor_ = -1;
};

/// Reads the pending events; true when one names a file that matters.
bool readEvents(int inotify, const std::function<bool(std::string_view)>& matters, bool& failed) {
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    bool changed = false;
    for (;;) {
        const ssize_t got = read(inotify, buffer.data(), buffer.size());
        if (got < 0) {
            // The descriptor is non-blocking, so EAGAIN means the queue is drained, which is the
            // normal way out of the loop.
            failed = errno != EAGAIN && errno != EINTR;
            return changed;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof(inotify_event);
            // The kernel pads names with NULs up to `len`, so strnlen finds the real end; events
            // about the folder itself have `len` 0 and no name.
            if (event.len > 0 && matters(std::string_view(name, strnlen(name, event.len))))
                changed = true;
            if ((event.mask & IN_Q_OVERFLOW) != 0)
                changed = true; // events were lost: anything may have changed
            // Records vary in size: after a 16-byte header, a name padded to 16 bytes puts the
            // next record 32 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
}
} // namespace

FolderWatch::FolderWatch(const std::string& folder) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
        return;
    if (inotify_add_watch(inotify_, folder.c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) < 0) {
        close(inotify_);
        inotify_ = -1;
    }
}

FolderWatch::~FolderWatch() {
    if (inotify_ >= 0)
        close(inotify_);
}

// The watch outlives each call, so changes made between two waits queue up and wake the next one
// at once.
FolderWatch::Wait FolderWatch::waitForChange(const std::function<bool(std::string_view)>& matters,
                                             std::chrono::milliseconds settle) {
    if (inotify_ < 0)
        return Wait::Failed;
    const HeldSignals signals;
    if (signals.descriptor() < 0)
        return Wait::Failed;
    bool changed = false, failed = false;
    for (;;) {
        std::array<pollfd, 2> fds{{{inotify_, POLLIN, 0}, {signals.descriptor(), POLLIN, 0}}};
        // Once a change is seen, only a quiet spell ends the wait: one save is one rebuild.
        const int ready =
            poll(fds.data(), fds.size(), changed ? static_cast<int>(settle.count()) : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            // The read takes the signal off the pending set; left there, it would be delivered as
            // soon as HeldSignals restores the mask.
            signalfd_siginfo info;
            (void)!read(signals.descriptor(), &info, sizeof info);
            return Wait::Interrupted;
        }
        // Only a finite timeout can run out, and it is finite only after a change.
        if (ready == 0)
            return Wait::Changed;
        // readEvents stands first so that it runs every time: skipped once `changed` is true, it
        // would leave the events queued and poll would return at once, again and again.
        if ((fds[0].revents & POLLIN) != 0)
            changed = readEvents(inotify_, matters, failed) || changed;
        if (failed)
            return Wait::Failed;
    }
}

} // namespace pixva
