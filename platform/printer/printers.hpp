// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two kinds of report printer: a CUPS queue, and a file or device the bytes are appended to.

#include "platform/printer.hpp"

#include <memory>
#include <string>

namespace pixva {

/// The CUPS queue `queue` ("name" or "name/instance"), or the default destination when empty.
/// The scheduler is the one libcups finds (CUPS_SERVER, client.conf, the local socket).
std::unique_ptr<Printer> makeCupsPrinter(std::string queue);

/// A file or device the report is appended to; ready when it can be opened for writing.
std::unique_ptr<Printer> makePathPrinter(std::string path);

} // namespace pixva
