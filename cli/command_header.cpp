#include "cli/command.hpp"

#include <iostream>

namespace pixva::cli {

int runHeader(const Arguments&) {
    std::cerr << "pixva-cli: header is not available yet\n";
    return kExitFailed;
}

} // namespace pixva::cli
