#include "cli/command.hpp"

#include <iostream>

namespace pixva::cli {

int runShow(const Arguments&) {
    std::cerr << "pixva-cli: show is not available yet\n";
    return kExitFailed;
}

} // namespace pixva::cli
