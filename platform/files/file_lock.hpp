// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Advisory locks on an open file between processes: a writer that changes a file in place, or
// replaces it, holds a write lock; a reader that reads it many times holds a read lock. The
// locks belong to the open file description, so the kernel drops them with the last descriptor,
// also of a process that died.

#include "platform/files/file_stream.hpp"

#include <chrono>
#include <cstdint>

namespace pixva {

enum class LockKind : std::uint8_t { Read, Write };

enum class LockState : std::uint8_t {
    Held,
    Busy,        // another process held it for the whole wait
    Unsupported, // the file system keeps no locks: the caller goes on without one
    Failed,      // no file, or another error
};

/// How long a lock is waited for before another holder counts as busy.
inline constexpr std::chrono::milliseconds kLockWait{2000};

/// A lock on the whole of an open file, released when it ends (or the file is closed).
class FileLock {
  public:
    FileLock() = default;
    /// Takes the lock, waiting up to `wait` while another process holds one that excludes it.
    FileLock(const FileStream& file, LockKind kind, std::chrono::milliseconds wait = kLockWait);
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    LockState state() const { return state_; }
    /// Held, or a file system without locks: the caller may go on.
    bool mayProceed() const {
        return state_ == LockState::Held || state_ == LockState::Unsupported;
    }

  private:
    void release();
    int descriptor_ = -1;
    LockState state_ = LockState::Failed;
};

} // namespace pixva
