// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real terminals on a virtual X display for end-to-end tests: the X server, the processes run
// on it, keys through xdotool and screenshots read back as pixels.

#include "platform/video/frame_png.hpp"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pixva::test {

using Rgb = std::array<int, 3>;

/// Whether `name` is found on PATH.
bool haveTool(const char* name);

/// A process of this test, ended (by its id) with the test.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& directory, int keepFd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool ended();

  private:
    pid_t pid_ = -1;
    bool done_ = false;
};

/// A virtual X display of 1280 x 1024 (or `size`) on a display number the server picks itself,
/// so that tests running at the same time never meet.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(const std::string& size = "1280x1024");
    bool ready() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    std::string variable() const { return "DISPLAY=" + name_; }

    /// The whole screen; nullopt when it could not be taken.
    std::optional<FrameImage> screenshot(const std::string& directory) const;
    bool run(const std::string& xdotoolArguments) const;

  private:
    std::unique_ptr<Child> server_;
    std::string name_;
};

Rgb pixelAt(const FrameImage& image, int x, int y);

/// Counts the main screen's blue, in whatever shade the terminal gives it: the program is up
/// and reads keys.
bool showsMainScreen(const FrameImage& shot);

/// Polls screenshots until `done` holds for one, at most `timeout`.
std::optional<FrameImage> waitForScreen(const VirtualDisplay& display, const std::string& dir,
                                        const std::function<bool(const FrameImage&)>& done,
                                        std::chrono::seconds timeout);

} // namespace pixva::test
