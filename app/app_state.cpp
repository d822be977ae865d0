// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_state.hpp"

namespace pixva {

void AppState::clearDirectory() {
    resourceName.clear();
    // The palettes stay: a build keeps them in the slots no bitmap fills.
    PaletteBank palettes = archive.palettes;
    // Replacing the whole archive drops rows, count, path and stamp together, so the palettes have
    // to be copied out before it.
    archive = Archive{};
    archive.palettes = palettes;
    marks.fill(0);
    focusIndex = 0;
    topIndex = 0;
}

AppState::DirectoryView AppState::takeDirectory() {
    DirectoryView view{resourceName, archive, marks, topIndex, focusIndex};
    // The view must be filled first, as this wipes the very fields it copies.
    clearDirectory();
    return view;
}

void AppState::restoreDirectory(DirectoryView view) {
    resourceName = std::move(view.resourceName);
    archive = std::move(view.archive);
    marks = view.marks;
    topIndex = view.topIndex;
    focusIndex = view.focusIndex;
}

bool AppState::holdLoaded(LoadReport loaded) {
    if (loaded.fault == LoadFault::None) {
        options.hiRes = loaded.archive.hiRes;
        archive = std::move(loaded.archive);
    }
    if (loaded.fault == LoadFault::None && archive.imageCount != 0)
        return true;
    // Reached on a fault, with the archive held before, or after a load of no images, whose rows
    // stay; either way path and stamp go.
    archive.path.clear();
    archive.stamp.reset();
    return false;
}

} // namespace pixva
