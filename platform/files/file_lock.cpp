// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/file_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <utility>

namespace pixva {

namespace {
constexpr std::chrono::milliseconds kRetryInterval{10};

// Returns at once, with -1 and errno on a conflict. The zeroed struct matters: open file
// description locks require l_pid to be 0.
int setLock(int descriptor, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, however it grows
    return ::fcntl(descriptor, F_OFD_SETLK, &lock);
}
} // namespace

FileLock::FileLock(const FileStream& file, LockKind kind, std::chrono::milliseconds wait) {
    const int descriptor = file.descriptor();
    if (descriptor < 0)
        return;
    const short type = kind == LockKind::Write ? F_WRLCK : F_RDLCK;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Polled rather than waited for in F_OFD_SETLKW, so that the wait has an end without a
    // timer signal interrupting the whole process.
    for (;;) {
        // Tried before the deadline is looked at, so a wait of zero still makes one attempt.
        if (setLock(descriptor, type) == 0) {
            descriptor_ = descriptor;
            state_ = LockState::Held;
            return;
        }
        if (errno == EINTR)
            continue;
        // These errors would not go away by waiting; EINVAL is also what a kernel without this
        // lock type answers.
        if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP) {
            state_ = LockState::Unsupported;
            return;
        }
        // Only a conflicting lock is worth another try; anything else leaves the state at Failed.
        if (errno != EAGAIN && errno != EACCES)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            state_ = LockState::Busy;
            return;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

// The source gives up its descriptor, so its destructor does not unlock what the new object holds.
FileLock::FileLock(FileLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      state_(std::exchange(other.state_, LockState::Failed)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far is dropped before the new one is taken over; a self-move must not
        // get here, or it would lose its lock.
        release();
        descriptor_ = std::exchange(other.descriptor_, -1);
        state_ = std::exchange(other.state_, LockState::Failed);
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    // descriptor_ is set only when the lock was obtained, so Busy or Unsupported unlocks nothing.
    // The descriptor stays open, as it belongs to the FileStream.
    if (descriptor_ >= 0)
        setLock(descriptor_, F_UNLCK);
    descriptor_ = -1;
}

} // namespace pixva
