// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hidden names for temporaries beside their targets, and the clean-up of those that a killed
// writer left behind.

#include <cstdint>
#include <string>

namespace pixva {

/// Fresh hidden names: random, so two processes never pick the same one, and carrying the
/// writer's process number, which tells a later writer whether the name was abandoned.
class HiddenNames {
  public:
    HiddenNames();
    /// A name in `folder` that this object has not given before.
    std::string next(const std::string& folder);

  private:
    std::string pid_;
    std::uint32_t seed_ = 0;
    std::uint32_t counter_ = 0;
};

/// Removes the hidden names in `folder` whose writing process no longer exists.
void removeAbandonedTemporaries(const std::string& folder);

} // namespace pixva
