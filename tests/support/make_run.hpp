// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// make run on Makefiles the tests write, with pixva-cli of this build first on the path.

#include "tests/support/cli_run.hpp"

#include <string>
#include <vector>

namespace pixva::test {

/// Whether `program` is an executable file in a folder of PATH.
bool onPath(const std::string& program);

/// make ARGS in `directory`, without the flags of a make that may have started the tests.
CliRun runMake(const std::string& directory, std::vector<std::string> args);

} // namespace pixva::test
