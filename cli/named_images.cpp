// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/named_images.hpp"

#include "platform/cp437.hpp"

#include <iostream>

namespace pixva::cli {

// Links image names with directory rows, and turns archive names into text for the terminal.
// findNamedImages goes through the whole list even after a miss, so one run tells of each unknown
// name; a name given twice yields its row twice, and an empty list yields no rows rather than
// nullopt.
std::optional<std::vector<std::uint16_t>> findNamedImages(const CliSession& session,
                                                          const std::vector<std::string>& names) {
    std::vector<std::uint16_t> rows;
    bool allFound = true;
    for (const std::string& name : names) {
        const std::optional<std::uint16_t> row = session.findImage(utf8ToCp437(name));
        if (row) {
            rows.push_back(*row);
        } else {
            std::cerr << "pixva-cli: no image " << printable(name) << " in "
                      << printable(session.resourceName) << "\n";
            allFound = false;
        }
    }
    if (!allFound)
        return std::nullopt;
    return rows;
}

std::vector<std::uint16_t> allImages(const CliSession& session) {
    std::vector<std::uint16_t> rows;
    // The second bound keeps a count larger than the directory from producing rows beyond it.
    for (std::uint16_t row = 0; row < session.archive.imageCount && row < kDirectoryRows; ++row)
        rows.push_back(row);
    return rows;
}

std::string screenText(const std::string& cp437) {
    std::string out;
    appendScreenText(out, cp437);
    return out;
}

void appendScreenText(std::string& out, std::string_view cp437) {
    // The cast keeps bytes from 0x80 up from turning negative.
    for (char c : cp437)
        appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(c)));
}

std::string imageNameUtf8(const CliSession& session, std::uint16_t row) {
    return cp437ToUtf8(withoutControlBytes(nameText(session.archive.rows[row].name)));
}

} // namespace pixva::cli
