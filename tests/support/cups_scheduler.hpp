// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private CUPS scheduler for tests: its own configuration, spool and logs in a temporary
// folder, listening on a local socket only; and a raw network printer to catch its jobs.

#include "tests/support/temp_dir.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace pixva::test {

class CupsScheduler {
  public:
    /// True when the scheduler and its administration tools are installed.
    static bool installed();

    /// Starts cupsd and waits until it answers; running() tells whether that worked.
    CupsScheduler();
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    bool running() const { return running_; }
    /// The value for CUPS_SERVER: the scheduler's local socket.
    const std::string& server() const { return socket_; }
    /// The end of the scheduler's error log, for failure messages.
    std::string logTail() const;

    /// Runs a CUPS tool ("lpadmin", "cupsdisable", ...) against this scheduler; true on exit 0.
    bool tool(const std::string& program, const std::vector<std::string>& args) const;

  private:
    TempDir dir_;
    std::string socket_;
    pid_t pid_ = -1;
    bool running_ = false;
};

/// A printer on 127.0.0.1 that takes jobs the way a raw network printer does (port 9100
/// style): each connection is one job, its bytes end when the sender closes.
class RawSocketPrinter {
  public:
    RawSocketPrinter();
    ~RawSocketPrinter();
    RawSocketPrinter(const RawSocketPrinter&) = delete;
    RawSocketPrinter& operator=(const RawSocketPrinter&) = delete;

    int port() const { return port_; }
    std::string deviceUri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
    /// The jobs received so far; waits until there are `count` or the time is over.
    std::vector<std::string> waitForJobs(std::size_t count, std::chrono::milliseconds timeout);

  private:
    void serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> jobs_;
    std::thread thread_;
};

} // namespace pixva::test
