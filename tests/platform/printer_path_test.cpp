// SPDX-License-Identifier: GPL-3.0-or-later
// The report printer that is a file or device path, and how PIXVA_PRINTER picks the printer.

#include "platform/printer.hpp"
#include "platform/printer/printers.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pixva::test {
namespace {

// Checks the printer that writes to a path: jobs are appended byte for byte, and ready() tells
// whether the path can be opened for writing. Files and pipes live in a temporary folder, and
// their content is read back after printing. Where PIXVA_PRINTER chooses the printer, a scoped
// guard sets the variable first and restores it when the test ends.
std::string everyByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes + "\n\r\n\r";
}

// Restoring in the destructor also covers a test that an ASSERT ends early.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the string getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        // Tells an unset variable from one set to an empty value, as old_ is empty for both.
        had_ = std::getenv(name) != nullptr;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(PathPrinter, AppendsTheBytesUnchanged) {
    TempDir dir;
    const std::string out = dir.file("lp.out");
    auto printer = makePathPrinter(out);
    ASSERT_TRUE(printer->ready());
    ASSERT_TRUE(printer->print(everyByte()));
    ASSERT_TRUE(printer->print("second job"));
    // 260 bytes from the first job (256 values and 4 line-end characters), then 10 from the
    // second, which must not truncate the file.
    EXPECT_EQ(readFileText(out), everyByte() + "second job");
}

TEST(PathPrinter, ReadyMeansItCanBeOpenedForWriting) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    // With no reader, a blocking open for writing would wait forever, so the printer has to open
    // without blocking to answer false.
    mkfifo(dir.file("pipe").c_str(), 0600);
    struct Case {
        const char* what;
        std::string path;
        bool ready;
    };
    const Case cases[] = {
        {"a new file in a folder", dir.file("new.out"), true},
        {"the null device", "/dev/null", true},
        {"a folder", dir.file("folder"), false},
        {"a file in a missing folder", dir.file("missing/lp.out"), false},
        {"a pipe nobody reads", dir.file("pipe"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto printer = makePathPrinter(c.path);
        EXPECT_EQ(printer->ready(), c.ready);
        if (!c.ready) {
            EXPECT_FALSE(printer->print("x"));
        }
    }
}

TEST(PathPrinter, APipeWithAReaderTakesTheJob) {
    TempDir dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would hang, because the writer comes later in the same thread.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto printer = makePathPrinter(pipe);
    EXPECT_TRUE(printer->ready());
    EXPECT_TRUE(printer->print("report"));
    char buffer[16] = {};
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer), "report");
    close(reader);
}

TEST(ConfiguredPrinter, AnAbsolutePathIsAFile) {
    TempDir dir;
    const std::string out = dir.file("report.prn");
    const ScopedEnv env("PIXVA_PRINTER", out.c_str());
    auto printer = makeConfiguredPrinter();
    ASSERT_TRUE(printer->ready());
    ASSERT_TRUE(printer->print("abc\n\r"));
    EXPECT_EQ(readFileText(out), "abc\n\r");
}

TEST(ConfiguredPrinter, AQueueThatNoSchedulerKnowsIsNotReady) {
    TempDir dir;
    // A scheduler socket that does not exist: no queue can be found there.
    const ScopedEnv server("CUPS_SERVER", dir.file("no-such.sock").c_str());
    const ScopedEnv env("PIXVA_PRINTER", "pixva-no-such-queue");
    const std::string relative = "lp.out"; // not a path: a queue name
    const ScopedEnv other("LPDEST", nullptr);
    auto printer = makeConfiguredPrinter();
    EXPECT_FALSE(printer->ready());
    EXPECT_FALSE(std::filesystem::exists(relative));
}

} // namespace
} // namespace pixva::test
