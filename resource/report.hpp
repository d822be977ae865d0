// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printed report of a held resource, and the classic C header "pixva.h" of its directory.

#include "resource/archive.hpp"
#include "resource/image_block.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace pixva {

class Printer;

inline constexpr const char* kCHeaderName = "pixva.h";

struct ReportRequest {
    /// The rows to report; all of the image count when none are given.
    const MarkSet* marked = nullptr;
    /// The resource's name in the title, CP437.
    std::string_view shownName;
};

/// A reported row whose block no reader can take.
struct DamagedRow {
    std::uint16_t row;
    BlockFault fault;
};

struct ReportText {
    std::string text; // the printer's bytes
    AccessFault fault = AccessFault::None;
    std::vector<DamagedRow> damaged; // in the order of the rows
};

/// The report's bytes: the title, then one line per row with its block's header, or marked
/// damaged where its block cannot be read. Changed, and no text, when the file is no longer the one
/// the archive was read from; Busy when another process holds its lock.
ReportText reportText(const Archive& archive, const ReportRequest& request);

enum class PrintFault : std::uint8_t { None, NotReady, Failed, Changed, Busy };

/// The report sent to `printer` as one job.
PrintFault printReport(Printer& printer, const Archive& archive, const ReportRequest& request);
/// Report bytes made before, sent to `printer` as one job.
PrintFault printReportText(Printer& printer, const std::string& text);

enum class HeaderFault : std::uint8_t { None, NotWritable, Changed };

/// Writes "pixva.h" for the archive's directory; refused when the held file changed.
HeaderFault writeCHeader(const Archive& archive);

} // namespace pixva
