// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer.hpp"

#include "platform/printer/printers.hpp"

#include <cstdlib>
#include <string>

namespace pixva {

// Picks the report's printer from one environment variable, by its first character.
std::unique_ptr<Printer> makeConfiguredPrinter() {
    const char* configured = std::getenv("PIXVA_PRINTER");
    const std::string name = configured ? configured : "";
    // "/dev/lp0" goes to the path printer, "office" or "./out" to CUPS as a queue name; unset and
    // empty both reach CUPS as an empty name.
    if (!name.empty() && name.front() == '/')
        return makePathPrinter(name);
    return makeCupsPrinter(name);
}

} // namespace pixva
