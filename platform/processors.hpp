// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cores a process may run on, and the worker threads of libraries that compute in parallel.

namespace pixva {

/// The number of cores in this thread's affinity mask (what taskset or a container allows),
/// at least 1.
unsigned usableCores();

/// A symbol of the OpenMP runtime when the quantiser has loaded it already; nullptr otherwise.
void* openMpSymbol(const char* name);

/// Sets the number of worker threads of the OpenMP runtime that a loaded library (the
/// quantiser's) starts; false when no such runtime is loaded.
bool limitLibraryThreads(unsigned threads);

} // namespace pixva
