// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processors.hpp"

#include "platform/libraries/image_quant_library.hpp"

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

void* openMpSymbol(const char* name) {
    // Looked up, not linked: the runtime is there only as a dependency of the quantiser, which
    // is loaded on demand and keeps its symbols to itself. A lookup through the quantiser's
    // handle searches its dependencies too; RTLD_NOLOAD never loads it.
    if (void* quantiser = dlopen(kImageQuantSoname, RTLD_NOW | RTLD_NOLOAD)) {
        void* symbol = dlsym(quantiser, name);
        dlclose(quantiser); // only the reference just taken: the quantiser holds its own
        if (symbol)
            return symbol;
    }
    return dlsym(RTLD_DEFAULT, name);
}

bool limitLibraryThreads(unsigned threads) {
    using SetThreads = void (*)(int);
    void* symbol = openMpSymbol("omp_set_num_threads");
    if (!symbol)
        return false;
    reinterpret_cast<SetThreads>(symbol)(static_cast<int>(std::max(1u, threads)));
    return true;
}

} // namespace pixva
