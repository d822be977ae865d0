// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/virtual_display.hpp"

#include "tests/support/resource_fixture.hpp"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pixva::test {

using Clock = std::chrono::steady_clock;

// Runs programs on an X server that draws into memory, and looks at the result. Child starts a
// program in its own process group and stops it on destruction; VirtualDisplay starts Xvfb that
// way and learns its display number through a pipe. Screenshots and xdotool input then reach the
// server by that name, and waitForScreen repeats screenshots until a test such as showsMainScreen
// accepts one.
bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Failures after the fork show only as an ended child: exit code 126 when the directory cannot be
// entered, 127 when the program cannot be run.
Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& directory, int keepFd) {
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);
        // putenv keeps the pointer instead of copying; the strings in `env` live until execvp
        // hands them to the new program.
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        if (!directory.empty() && ::chdir(directory.c_str()) != 0)
            ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Descriptors inherited from the test are closed, so the child cannot hold another pipe
        // open; keepFd is the one it needs.
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd)
                ::close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
}

Child::~Child() {
    // After a failed fork pid_ is -1, and -pid_ would name process 1.
    if (pid_ <= 0 || ended())
        return;
    ::kill(-pid_, SIGTERM);
    // Up to 100 waits of 20 ms, about 2 seconds, for the program to end by itself before SIGKILL.
    for (int i = 0; i < 100 && !ended(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended()) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool Child::ended() {
    if (done_)
        return true;
    // A successful waitpid reaps the child, and its pid may then be reused, so the result is
    // remembered and never asked for again.
    done_ = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
    return done_;
}

VirtualDisplay::VirtualDisplay(const std::string& size) {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 size + "x24", "-nolisten", "tcp", "-noreset"},
        std::vector<std::string>{}, "", fds[1]);
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && (number.empty() || number.back() != '\n')) {
        pollfd fd{fds[0], POLLIN, 0};
        if (::poll(&fd, 1, 200) <= 0)
            continue;
        char c = 0;
        // The parent has closed its write end, so a server that dies early gives end of file here
        // instead of using up the 30 seconds.
        if (::read(fds[0], &c, 1) != 1)
            break;
        number.push_back(c);
    }
    ::close(fds[0]);
    // Only a complete line counts: "99" and a newline give the name ":99".
    if (!number.empty() && number.back() == '\n')
        name_ = ":" + number.substr(0, number.size() - 1);
}

std::optional<FrameImage> VirtualDisplay::screenshot(const std::string& directory) const {
    const std::string png = directory + "/screen.png";
    const std::string command =
        "xwd -root -silent -display " + name_ + " | convert xwd:- png:'" + png + "' 2>/dev/null";
    // A pipeline's status is that of its last command, here convert.
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    return decodePng(readFileBytes(png));
}

bool VirtualDisplay::run(const std::string& xdotoolArguments) const {
    return std::system(("DISPLAY=" + name_ + " xdotool " + xdotoolArguments + " >/dev/null 2>&1")
                           .c_str()) == 0;
}

Rgb pixelAt(const FrameImage& image, int x, int y) {
    // Three bytes a pixel, rows without padding: in an image 640 wide, (2, 1) starts at (640 + 2)
    // * 3 = 1926. The point has to lie inside the image.
    const std::size_t i = (std::size_t(y) * image.width + std::size_t(x)) * 3;
    return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

bool showsMainScreen(const FrameImage& shot) {
    int blue = 0;
    for (int y = 0; y < shot.height; y += 4)
        for (int x = 0; x < shot.width; x += 4) {
            const Rgb p = pixelAt(shot, x, y);
            blue += p[2] > 150 && p[0] < 30 && p[1] < 30 ? 1 : 0;
        }
    // One sample stands for 4 x 4 pixels, so this asks for roughly 32000 blue ones.
    return blue > 2000;
}

std::optional<FrameImage> waitForScreen(const VirtualDisplay& display, const std::string& dir,
                                        const std::function<bool(const FrameImage&)>& done,
                                        std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::optional<FrameImage> last;
    while (Clock::now() < deadline) {
        // A failed screenshot empties `last` too, so what is kept after a timeout comes from the
        // final attempt.
        last = display.screenshot(dir);
        if (last && done(*last))
            return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // The screen as it stood, to see what went wrong.
    if (const char* keep = std::getenv("PIXVA_KEEP_SCREENSHOTS"); keep && last)
        writeFileBytes(std::string(keep) + "/timed-out.png", encodePng(*last));
    return std::nullopt;
}

} // namespace pixva::test
