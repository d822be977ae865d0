/*
 * The child writes into two files in a scratch directory, and the parent waits for it to end
 * before reading them back. Files, unlike pipes, cannot fill up and block the child, so nothing
 * has to be drained while it runs. Both names are fixed and truncated on opening, so runs sharing
 * a scratch directory must follow one another.
 */
#pragma once
// Runs the real pixva-cli binary and collects its exit status, stdout and stderr.

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pixva::test {
namespace {

struct CliRun {
    // Stays -1 when the spawn fails, which no exit code (0 to 255) can equal.
    int status = -1;
    std::string out;
    std::string err;
};

std::string readWholeFile(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

/// pixva-cli ARGS with stdin closed and output kept in `scratchDir`, which must exist and lie
/// outside the directory the command works in.
CliRun runCli(const std::vector<std::string>& args, const std::string& scratchDir) {
    const std::string outPath = scratchDir + "/stdout", errPath = scratchDir + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string binary = PIXVA_BINARY_DIR "/pixva-cli";
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    CliRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal becomes 128 plus its number, as shells report it: SIGSEGV (11) gives
        // 139.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readWholeFile(outPath);
    run.err = readWholeFile(errPath);
    return run;
}

} // namespace
} // namespace pixva::test
