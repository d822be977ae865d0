// SPDX-License-Identifier: GPL-3.0-or-later
// Replace palette: one slot of the bank written in place from a palette the user gives.

#include "resource/file_name_case.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/resource_store.hpp"

#include <algorithm>

namespace pixva {

bool ResourceStore::replacePalette(const std::string& fileName, std::uint8_t number,
                                   const Palette& palette) {
    if (number >= kPaletteCount)
        return false;
    FileStream resource = openForUpdate(resolveExistingFile(fileName));
    if (!resource)
        return false;
    // Only a file that is still a resource gets its bank written.
    std::array<std::uint8_t, kIdentification.size()> identification{};
    if (resource.size() < kHeadSize || !resource.seek(0) || !resource.read(identification) ||
        !std::equal(identification.begin(), identification.end(), kIdentification.begin()))
        return false;
    return writeBankSlot(resource, number, palette);
}

} // namespace pixva
