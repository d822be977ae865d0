// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A full disk for tests: files of this process may not grow beyond a limit while it stands.

#include <csignal>
#include <sys/resource.h>

namespace pixva::test {

/// Until the end of the scope, writing beyond `bytes` fails as on a full disk (SIGXFSZ is
/// ignored meanwhile, so the write returns an error instead of ending the process).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    /// False when the limit could not be set.
    bool active() const { return active_; }

  private:
    using Handler = void (*)(int);
    Handler previousHandler_;
    rlimit previous_{};
    bool active_ = false;
};

} // namespace pixva::test
