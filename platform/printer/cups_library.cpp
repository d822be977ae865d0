// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/cups_library.hpp"

#include <dlfcn.h>

namespace pixva {

namespace {

template <typename Function> bool bind(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

CupsLibrary load() {
    CupsLibrary api;
    void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return api;
    const bool complete = bind(handle, "cupsGetNamedDest", api.getNamedDest) &&
                          bind(handle, "cupsFreeDests", api.freeDests) &&
                          bind(handle, "cupsGetOption", api.getOption) &&
                          bind(handle, "cupsCreateJob", api.createJob) &&
                          bind(handle, "cupsStartDocument", api.startDocument) &&
                          bind(handle, "cupsWriteRequestData", api.writeRequestData) &&
                          bind(handle, "cupsFinishDocument", api.finishDocument) &&
                          bind(handle, "cupsCancelJob2", api.cancelJob);
    if (!complete)
        api.getNamedDest = nullptr;
    return api;
}

} // namespace

const CupsLibrary* cupsLibrary() {
    static const CupsLibrary api = load(); // the library stays loaded for the process
    return api.getNamedDest ? &api : nullptr;
}

} // namespace pixva
