// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the real pixva-cli binary and collects its exit status, stdout and stderr.

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace pixva::test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

/// `binary` ARGS in `workingDirectory` (the test's own when empty) with stdin from /dev/null
/// and stdout and stderr kept in `scratchDir`.
CliRun runProgram(const std::string& binary, const std::vector<std::string>& args,
                  const std::string& scratchDir, const std::string& workingDirectory = {});

/// pixva-cli ARGS with stdin closed and output kept in `scratchDir`, which must exist and lie
/// outside the directory the command works in.
CliRun runCli(const std::vector<std::string>& args, const std::string& scratchDir);

/// Starts pixva-cli ARGS without waiting for it, stdin and stdout on /dev/null and stderr into
/// `errPath`; its process number, or -1. The caller waits for it.
pid_t startCli(const std::vector<std::string>& args, const std::string& errPath = "/dev/null");

/// A test of the batch tool: a folder it works in, and one outside it for its output.
class CliTest : public ::testing::Test {
  protected:
    /// pixva-cli -C work ARGS.
    CliRun cli(std::vector<std::string> args) const;

    TempDir work;
    TempDir scratch;
};

} // namespace pixva::test
