// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_state.hpp"

namespace pixva {

void AppState::clearDirectory(ImageHeader& imageHeaderBuffer) {
    imageHeaderBuffer.clear();
    resourceName.clear();
    for (std::size_t index = 0; index < kDirectoryRows; ++index) {
        NameRow& row = nameTable[index];
        row.name[0] = ' ';
        row.name[1] = 0; // the bytes after the zero keep what they held
        row.offset = 0;
        marks[index] = 0;
    }
    imageCount = 0;
    focusIndex = 0;
    topIndex = 0;
}

ResourceStore storeFor(AppState& state, BitmapList& bitmaps, Feedback& feedback, Printer& printer) {
    return ResourceStore(state.options, state.nameTable, state.marks, bitmaps, feedback, printer);
}

} // namespace pixva
