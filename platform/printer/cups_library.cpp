// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/cups_library.hpp"

#include "platform/libraries/shared_library.hpp"

namespace pixva {

namespace {

// Binds the CUPS calls for sending a job into one table, which is withheld if any lookup fails.
bool load(CupsLibrary& api) {
    // cancelJob counts like the rest: a library without cupsCancelJob2 fails the whole load, even
    // for a job that is never cancelled.
    return SharedLibrary("libcups.so.2")
        .bind("cupsGetNamedDest", api.getNamedDest)
        .bind("cupsFreeDests", api.freeDests)
        .bind("cupsGetOption", api.getOption)
        .bind("cupsCreateJob", api.createJob)
        .bind("cupsStartDocument", api.startDocument)
        .bind("cupsWriteRequestData", api.writeRequestData)
        .bind("cupsFinishDocument", api.finishDocument)
        .bind("cupsCancelJob2", api.cancelJob)
        .complete();
}

} // namespace

const CupsLibrary* cupsLibrary() {
    return loadedOnce<CupsLibrary, load>();
}

} // namespace pixva
