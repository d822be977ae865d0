// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of hidden temporaries that exist on the disk, kept where a handler of the ending
// signals can remove them before the signal ends the process.

#include <csignal>
#include <string>

namespace pixva {

/// Registers `path` for removal by the ending signals, whose handler it installs the first
/// time. The slot to release once the name is gone or renamed, or -1 when every slot is taken
/// or the name does not fit: that temporary is then not removed by a signal.
int registerTemporary(const std::string& path);
/// Releases a slot from registerTemporary; -1 is no slot.
void releaseTemporary(int slot);
/// releaseTemporary for a caller that holds the ending signals blocked already.
void releaseTemporaryBlocked(int slot);

/// Blocks the ending signals for its lifetime, so that names change only while no handler can
/// look at them.
class EndingSignalsBlocked {
  public:
    EndingSignalsBlocked();
    ~EndingSignalsBlocked();
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

  private:
    sigset_t previous_;
};

} // namespace pixva
