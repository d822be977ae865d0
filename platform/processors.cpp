// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processors.hpp"

#include <dlfcn.h>
#include <sched.h>

#include <algorithm>

namespace pixva {

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

bool limitLibraryThreads(unsigned threads) {
    // Looked up, not linked: the runtime is there only as the quantiser's dependency.
    using SetThreads = void (*)(int);
    void* symbol = dlsym(RTLD_DEFAULT, "omp_set_num_threads");
    if (!symbol)
        return false;
    reinterpret_cast<SetThreads>(symbol)(static_cast<int>(std::max(1u, threads)));
    return true;
}

} // namespace pixva
