// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON text for the commands that print --json.

#include <string>
#include <string_view>

namespace pixva::cli {

/// A JSON string literal; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view utf8);
/// jsonString(utf8) appended to `out`.
void appendJsonString(std::string& out, std::string_view utf8);

} // namespace pixva::cli
