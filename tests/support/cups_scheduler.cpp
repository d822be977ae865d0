// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/cups_scheduler.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Brings up a private cupsd in a temporary folder and a small TCP listener that records what is
// printed to it. The constructor writes the configuration, starts the scheduler in the background
// and polls it with lpstat until it answers; the destructor ends it again. Every tool goes through
// runWithServer, which points CUPS_SERVER at the private socket instead of the system's scheduler.
// RawSocketPrinter collects jobs on its own thread and shares them with the test through a
// mutex-guarded list.
extern char** environ;

namespace pixva::test {

namespace {
constexpr const char* kCupsd = "/usr/sbin/cupsd";

std::string toolPath(const std::string& program) {
    for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
        const std::string path = dir + program;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

/// Runs `path` with `args` and CUPS_SERVER set; the exit status, or -1.
int runWithServer(const std::string& path, const std::vector<std::string>& args,
                  const std::string& server, bool wait = true, pid_t* started = nullptr) {
    // Everything the child needs is made before fork: the test process has threads.
    std::vector<std::string> environment;
    // An inherited CUPS_SERVER is dropped before the new one is added, since with two entries of
    // the same name a tool might pick the wrong one.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 12) != "CUPS_SERVER=")
            environment.emplace_back(*e);
    environment.push_back("CUPS_SERVER=" + server);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Tools and the scheduler talk on stderr; the test output stays readable.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execve(path.c_str(), argv.data(), envp.data());
        // _exit skips the exit handlers and stream buffers copied from the test process. The
        // status 127 tells the parent that the program could not be executed.
        _exit(127);
    }
    if (started)
        *started = pid;
    // Here 0 means no more than that the fork worked; a failed exec shows up later, when the child
    // is found to have exited.
    if (!wait)
        return 0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

bool CupsScheduler::installed() {
    return access(kCupsd, X_OK) == 0 && !toolPath("lpadmin").empty() && !toolPath("lpstat").empty();
}

// On failure the object still exists with running() false, so tests must check that before using
// it.
CupsScheduler::CupsScheduler() {
    const std::string base = dir_.path();
    // Backends run as an unprivileged user when the scheduler runs as root: they must reach
    // the spool below this folder.
    chmod(base.c_str(), 0755);
    for (const char* sub : {"/root", "/spool", "/cache", "/state", "/log", "/tmp"})
        mkdir((base + sub).c_str(), 0755);
    socket_ = base + "/cups.sock";

    const bool root = geteuid() == 0;
    // The group lookup can return null when the id has no name, hence the fallback below.
    const group* g = getgrgid(getegid());
    std::ostringstream files;
    files << "ServerRoot " << base << "/root\n"
          << "RequestRoot " << base << "/spool\n"
          << "CacheDir " << base << "/cache\n"
          << "StateDir " << base << "/state\n"
          << "TempDir " << base << "/tmp\n"
          << "ErrorLog " << base << "/log/error_log\n"
          << "AccessLog " << base << "/log/access_log\n"
          << "PageLog " << base << "/log/page_log\n"
          << "Printcap " << base << "/printcap\n"
          << "FileDevice Yes\n"
          << "Sandboxing relaxed\n"
          // As root the scheduler picks its own unprivileged user; otherwise it is this one.
          << "SystemGroup " << (root ? "root" : (g ? g->gr_name : "users")) << "\n";
    writeText(base + "/cups-files.conf", files.str());
    std::ostringstream conf;
    conf << "Listen " << socket_ << "\n"
         << "LogLevel debug\n"
         << "Browsing No\n"
         << "WebInterface No\n"
         << "DefaultAuthType None\n"
         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
         << "  </Limit>\n</Policy>\n";
    writeText(base + "/cupsd.conf", conf.str());

    // -f keeps cupsd in the foreground, so pid_ stays the number of the scheduler itself and can
    // be waited for and signalled.
    if (runWithServer(kCupsd, {"-f", "-c", base + "/cupsd.conf", "-s", base + "/cups-files.conf"},
                      socket_, false, &pid_) != 0)
        return;
    const std::string lpstat = toolPath("lpstat");
    // Up to 100 attempts with 100 ms pauses give the scheduler about 10 seconds, plus the time
    // lpstat takes.
    for (int attempt = 0; attempt < 100 && !running_; ++attempt) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The process has been collected, so its number may be reused; -1 keeps the destructor
            // from signalling a stranger.
            pid_ = -1; // the scheduler gave up; its log says why
            return;
        }
        // The cheap look for the socket file comes first and saves starting lpstat before there is
        // anything to ask. The file alone proves too little, as the scheduler might not answer
        // yet.
        running_ =
            access(socket_.c_str(), F_OK) == 0 && runWithServer(lpstat, {"-r"}, socket_) == 0;
        if (!running_)
            usleep(100 * 1000);
    }
}

// SIGTERM gets about 5 seconds (50 pauses of 100 ms) to work before SIGKILL. If the loop has
// already collected the child, the waitpid after it returns -1 rather than 0, so the kill is
// skipped.
CupsScheduler::~CupsScheduler() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            usleep(100 * 1000);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
}

// Returns at most the last 4000 bytes, so the first line may be cut; a log that cannot be opened
// gives an empty string.
std::string CupsScheduler::logTail() const {
    std::ifstream in(dir_.path() + "/log/error_log");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.size() > 4000 ? all.substr(all.size() - 4000) : all;
}

bool CupsScheduler::tool(const std::string& program, const std::vector<std::string>& args) const {
    const std::string path = toolPath(program);
    return !path.empty() && runWithServer(path, args, socket_) == 0;
}

RawSocketPrinter::RawSocketPrinter() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, so parallel tests do not collide; getsockname
    // below finds out which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    // The thread starts last, once the listener is ready. If any earlier step failed, port() stays
    // 0 and no thread exists, which the destructor allows for.
    thread_ = std::thread([this] { serve(); });
}

// The order matters: the flag ends both loops in serve, the join waits for that, and only then is
// the listener closed, so the thread never polls a closed descriptor.
RawSocketPrinter::~RawSocketPrinter() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        close(listener_);
}

void RawSocketPrinter::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 100 ms limit bounds how long the thread can overlook stopping_; a wait without limit
        // would hang the destructor's join.
        if (poll(&p, 1, 100) <= 0)
            continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::string job;
        char buffer[4096];
        // Connections are read one after another, so a sender that stays open holds up the next
        // one. A connection closed without data still counts as an empty job, and stopping midway
        // stores what has arrived.
        while (!stopping_) {
            pollfd c{connection, POLLIN, 0};
            if (poll(&c, 1, 100) <= 0)
                continue;
            const ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0)
                break;
            job.append(buffer, static_cast<std::size_t>(n));
        }
        close(connection);
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
}

std::vector<std::string> RawSocketPrinter::waitForJobs(std::size_t count,
                                                       std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        {
            const std::lock_guard lock(mutex_);
            // Count and deadline are checked together under the lock, and the caller gets a copy.
            // After a timeout it may hold fewer than `count` jobs, so callers must check the size.
            if (jobs_.size() >= count || std::chrono::steady_clock::now() >= end)
                return jobs_;
        }
        // The pause lies outside the lock's scope, so serve can add a job meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace pixva::test
