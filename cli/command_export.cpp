#include "cli/command.hpp"

#include <iostream>

namespace pixva::cli {

int runExport(const Arguments&) {
    std::cerr << "pixva-cli: export is not available yet\n";
    return kExitFailed;
}

} // namespace pixva::cli
