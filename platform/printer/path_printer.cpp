// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/printers.hpp"
#include "platform/write_all.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace pixva {

namespace {

class PathPrinter final : public Printer {
  public:
    explicit PathPrinter(std::string path) : path_(std::move(path)) {}

    bool ready() override {
        const int fd = openForAppend();
        if (fd < 0)
            return false;
        close(fd);
        return true;
    }

    bool print(std::string_view bytes) override {
        const int fd = openForAppend();
        if (fd < 0)
            return false;
        // Opened without waiting; the bytes themselves may wait for a slow device.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const bool ok = writeAll(fd, bytes);
        return close(fd) == 0 && ok;
    }

  private:
    /// Non-blocking, so a pipe without a reader or a device that is off line answers at once.
    int openForAppend() const {
        return open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    }

    std::string path_;
};

} // namespace

std::unique_ptr<Printer> makePathPrinter(std::string path) {
    return std::make_unique<PathPrinter>(std::move(path));
}

} // namespace pixva
