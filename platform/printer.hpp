// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report's printer: a CUPS queue, or a file or device path.

#include <memory>
#include <string_view>

namespace pixva {

class Printer {
  public:
    virtual ~Printer() = default;
    /// What status 0x90 meant: present, idle and accepting output.
    virtual bool ready() = 0;
    /// Sends the bytes unchanged as one job; false when they could not all be sent.
    virtual bool print(std::string_view bytes) = 0;
};

/// The printer named by PIXVA_PRINTER (a queue name, or an absolute file or device path),
/// else the default CUPS destination.
std::unique_ptr<Printer> makeConfiguredPrinter();

} // namespace pixva
