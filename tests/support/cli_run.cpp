// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/cli_run.hpp"

#include "tests/support/resource_fixture.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Runs programs through posix_spawn with their output redirected to files rather than pipes, so a
// child can write any amount without blocking while the parent waits. runProgram starts the child,
// waits for it and then reads both files back; startCli shares the same start step but hands the
// process number to its caller.
extern char** environ;

namespace pixva::test {

namespace {
/// Starts `binary` ARGS with its standard streams opened on the given paths; -1 when it cannot.
pid_t spawnProgram(const std::string& binary, const std::vector<std::string>& args,
                   const std::string& outPath, const std::string& errPath,
                   const std::string& workingDirectory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in the order they were added, so relative output paths are opened from the
    // caller's directory before the child changes its own.
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of `all`, which must be complete by now: a later
    // insertion could move them.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool spawned =
        posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return spawned ? pid : -1;
}
} // namespace

CliRun runProgram(const std::string& binary, const std::vector<std::string>& args,
                  const std::string& scratchDir, const std::string& workingDirectory) {
    const std::string outPath = scratchDir + "/stdout", errPath = scratchDir + "/stderr";
    CliRun run;
    const pid_t pid = spawnProgram(binary, args, outPath, errPath, workingDirectory);
    // A failed start leaves the default status of -1, which no finished program can produce.
    if (pid < 0)
        return run;
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is reported the way a shell does: SIGSEGV, number 11, gives 139.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFileText(outPath);
    run.err = readFileText(errPath);
    return run;
}

pid_t startCli(const std::vector<std::string>& args, const std::string& errPath) {
    return spawnProgram(PIXVA_BINARY_DIR "/pixva-cli", args, "/dev/null", errPath, {});
}

CliRun runCli(const std::vector<std::string>& args, const std::string& scratchDir) {
    return runProgram(PIXVA_BINARY_DIR "/pixva-cli", args, scratchDir);
}

CliRun CliTest::cli(std::vector<std::string> args) const {
    // The folder option goes ahead of the test's own arguments, and the captured output lands in
    // scratch, so it never shows up among the files in work.
    args.insert(args.begin(), {"-C", work.path()});
    return runCli(args, scratch.path());
}

} // namespace pixva::test
