// SPDX-License-Identifier: GPL-3.0-or-later
// The report printer through a real CUPS scheduler that the test starts for itself.

#include "platform/printer.hpp"
#include "platform/printer/printers.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/cups_scheduler.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace pixva::test {
namespace {

using namespace std::chrono_literals;

// Runs the CUPS printer against a scheduler of the test's own, whose one queue delivers to a raw
// socket the test listens on, so both the printer's answers and the bytes that arrive can be
// checked. The fixture starts the scheduler, points libcups at it and adds the queue before a test
// body prints and waits on the sink. The server setting and the environment are shared by the
// whole process, so what a test changes has to be put back.
constexpr const char* kQueue = "pixvatest";

class CupsPrinting : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!CupsScheduler::installed())
            GTEST_SKIP() << "cupsd is not installed";
        scheduler = std::make_unique<CupsScheduler>();
        ASSERT_TRUE(scheduler->running()) << scheduler->logTail();
        // Both the environment (for what reads it later) and libcups' own setting.
        setenv("CUPS_SERVER", scheduler->server().c_str(), 1);
        // libcups lets LPDEST and PRINTER name the default destination ahead of the scheduler's
        // own default, so values left in the caller's shell would decide the default-queue tests.
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        unsetenv("PIXVA_PRINTER");
        cupsSetServer(scheduler->server().c_str());
        // After -p, the -E option enables the queue and lets it accept jobs; without it ready()
        // could not become true.
        ASSERT_TRUE(scheduler->tool("lpadmin", {"-p", kQueue, "-v", sink.deviceUri(), "-E"}))
            << scheduler->logTail();
    }
    void TearDown() override {
        cupsSetServer(nullptr);
        unsetenv("CUPS_SERVER");
    }

    // Declared before the scheduler and so destroyed after it: the socket the queue sends to
    // outlives the sender.
    RawSocketPrinter sink;
    std::unique_ptr<CupsScheduler> scheduler;
};

TEST_F(CupsPrinting, TheReportGoesOutAsOneRawJobByteForByte) {
    std::string report;
    for (int i = 0; i < 256; ++i)
        report.push_back(static_cast<char>(i));
    report += "Nr.:   1      HAUS\n\r";
    report += std::string(200000, 'x'); // longer than one piece sent to the scheduler

    auto printer = makeCupsPrinter(kQueue);
    ASSERT_TRUE(printer->ready()) << scheduler->logTail();
    ASSERT_TRUE(printer->print(report)) << scheduler->logTail();
    const auto jobs = sink.waitForJobs(1, 30s);
    ASSERT_EQ(jobs.size(), 1u) << scheduler->logTail();
    // Compared as a bool so that a mismatch prints a size and not the whole report of 256 + 20 +
    // 200000 = 200276 bytes.
    EXPECT_TRUE(jobs[0] == report) << "received " << jobs[0].size() << " bytes";
}

TEST_F(CupsPrinting, TheDefaultDestinationIsUsedWhenNoQueueIsNamed) {
    ASSERT_TRUE(scheduler->tool("lpadmin", {"-d", kQueue}));
    auto printer = makeConfiguredPrinter(); // PIXVA_PRINTER is not set
    ASSERT_TRUE(printer->ready()) << scheduler->logTail();
    ASSERT_TRUE(printer->print("default\n\r"));
    const auto jobs = sink.waitForJobs(1, 30s);
    ASSERT_EQ(jobs.size(), 1u) << scheduler->logTail();
    EXPECT_EQ(jobs[0], "default\n\r");
}

TEST_F(CupsPrinting, ReadyOnlyWhileTheQueueIsIdleAndAcceptsJobs) {
    setenv("PIXVA_PRINTER", kQueue, 1);
    EXPECT_TRUE(makeConfiguredPrinter()->ready());

    ASSERT_TRUE(scheduler->tool("cupsdisable", {kQueue}));
    EXPECT_FALSE(makeCupsPrinter(kQueue)->ready()) << "a stopped queue";
    ASSERT_TRUE(scheduler->tool("cupsenable", {kQueue}));
    EXPECT_TRUE(makeCupsPrinter(kQueue)->ready());

    ASSERT_TRUE(scheduler->tool("cupsreject", {kQueue}));
    EXPECT_FALSE(makeCupsPrinter(kQueue)->ready()) << "a queue that rejects jobs";
    EXPECT_FALSE(makeCupsPrinter(kQueue)->print("refused"));
    ASSERT_TRUE(scheduler->tool("cupsaccept", {kQueue}));
    EXPECT_TRUE(makeCupsPrinter(kQueue)->ready());

    EXPECT_FALSE(makeCupsPrinter("pixva-no-such-queue")->ready());
    unsetenv("PIXVA_PRINTER");
    // The refused job must not reach the sink either; the short wait gives one queued by mistake
    // time to arrive.
    EXPECT_TRUE(sink.waitForJobs(1, 500ms).empty());
}

TEST_F(CupsPrinting, NoDefaultDestinationIsNotReady) {
    // SetUp adds the queue without making it the default, and the scheduler is new for this test,
    // so there is no default to find.
    auto printer = makeCupsPrinter("");
    EXPECT_FALSE(printer->ready());
}

// The batch tool loads the client library only when it prints; the job must still arrive.
TEST_F(CupsPrinting, TheBatchToolPrintsThroughTheQueue) {
    TempDir scratch;
    ResourceFixture resource;
    resource.images.push_back(patternImage("HAUS", 4, 2));
    resource.write(scratch.path() + "/OUT.RES");
    setenv("PIXVA_PRINTER", kQueue, 1);
    const CliRun run =
        runCli({"-C", scratch.path(), "report", "OUT.RES", "--print"}, scratch.path());
    unsetenv("PIXVA_PRINTER");
    ASSERT_EQ(run.status, 0) << run.err << scheduler->logTail();
    const auto jobs = sink.waitForJobs(1, 30s);
    ASSERT_EQ(jobs.size(), 1u) << scheduler->logTail();
    // rfind from position 0 can match only at the very start, so nothing may precede the heading
    // in the job.
    EXPECT_EQ(jobs[0].rfind("################# PixelVaultMaker V2.20", 0), 0u) << jobs[0];
    EXPECT_NE(jobs[0].find("HAUS"), std::string::npos);
}

} // namespace
} // namespace pixva::test
