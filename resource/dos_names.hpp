// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 8.3 names for pictures of long names: as much of the original as fits, a ~N only on a clash.

#include <functional>
#include <string>
#include <string_view>

namespace pixva {

constexpr std::size_t kDosBaseLength = 8;

/// `c` as a DOS file name takes it: a-z in capitals, "_" for what DOS does not take.
char dosNameCharacter(char c);

/// The upper-case base (at most 8 characters, no extension) made from a picture's stem. A stem
/// that fits keeps every character; a longer one keeps a trailing sequence number whole and
/// shares the rest among its words, the last words first: "captain-right-0" gives "CAPRIGH0".
std::string readableDosBase(std::string_view stem);

/// `base` when `isTaken` refuses it, else its start with "~1", "~2", ... up to 8 characters;
/// empty when every one is taken.
std::string freeDosBase(const std::string& base,
                        const std::function<bool(const std::string&)>& isTaken);

} // namespace pixva
