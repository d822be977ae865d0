// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CUPS client library, loaded only when a report goes to a queue: linked into every
// process it would cost each run several megabytes for libraries that printing alone needs.

#include <cups/cups.h>

namespace pixva {

struct CupsLibrary {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDocument) finishDocument = nullptr;
    decltype(&cupsCancelJob2) cancelJob = nullptr;
};

/// The library's functions, loaded on first use; nullptr when it is not installed.
const CupsLibrary* cupsLibrary();

} // namespace pixva
