#include "cli/command.hpp"

#include <iostream>

namespace pixva::cli {

int runReport(const Arguments&) {
    std::cerr << "pixva-cli: report is not available yet\n";
    return kExitFailed;
}

} // namespace pixva::cli
