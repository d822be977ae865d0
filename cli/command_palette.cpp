#include "cli/command.hpp"

#include <iostream>

namespace pixva::cli {

int runPalette(const Arguments&) {
    std::cerr << "pixva-cli: palette is not available yet\n";
    return kExitFailed;
}

} // namespace pixva::cli
