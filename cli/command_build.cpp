#include "cli/command.hpp"
namespace pixva::cli {
int runBuild(const Arguments&) { return kExitFailed; }
int runList(const Arguments&) { return kExitFailed; }
} // namespace pixva::cli
