// SPDX-License-Identifier: GPL-3.0-or-later
// The cores a process may use come from its affinity mask, and the quantiser's thread pool
// follows the number it is given.

#include "platform/processors.hpp"
#include "resource/quantiser.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace pixva::test {
namespace {

TEST(Processors, UsableCoresFollowTheAffinityMask) {
    EXPECT_GE(usableCores(), 1u);
    EXPECT_LE(usableCores(), std::max(1u, std::thread::hardware_concurrency()));
    // In a thread of its own, so that the mask of the test program stays.
    unsigned onOne = 0;
    bool pinned = false;
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return;
        int first = 0;
        while (!CPU_ISSET(first, &set))
            ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        pinned = sched_setaffinity(0, sizeof set, &set) == 0;
        onOne = usableCores();
    }).join();
    if (!pinned)
        GTEST_SKIP() << "the affinity mask cannot be set here";
    EXPECT_EQ(onOne, 1u);
}

TEST(Processors, LibraryThreadsAreSetInTheQuantisersRuntime) {
    // The quantiser's runtime is loaded with it; a picture quantised makes sure it is in use.
    std::string error;
    std::vector<std::uint8_t> rgba(4 * 300);
    // 300 colours apart at six bits: more than a palette holds, so the library is loaded.
    for (std::size_t i = 0; i < 300; ++i) {
        rgba[4 * i] = static_cast<std::uint8_t>(i % 64 * 4);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(i / 64 * 4);
        rgba[4 * i + 3] = 255;
    }
    const RgbaPicture picture{300, 1, rgba};
    ASSERT_TRUE(quantisePictures({&picture, 1}, 0, error)) << error;
    using GetThreads = int (*)();
    const auto maxThreads = reinterpret_cast<GetThreads>(openMpSymbol("omp_get_max_threads"));
    if (!maxThreads)
        GTEST_SKIP() << "the quantiser was built without an OpenMP runtime";
    for (const unsigned threads : {1u, 3u}) {
        ASSERT_TRUE(limitLibraryThreads(threads));
        EXPECT_EQ(maxThreads(), static_cast<int>(threads));
    }
}

} // namespace
} // namespace pixva::test
