// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/libraries/gif_library.hpp"

#include "platform/libraries/shared_library.hpp"

namespace pixva {

namespace {

// Looks up the GIF encoding functions by name and offers them as one table, or as nothing if a
// single one is absent.
bool load(GifLibrary& api) {
    // The SharedLibrary temporary ends with this statement, but it has no destructor that closes
    // the handle, so the pointers bound here stay valid.
    return SharedLibrary(kGifSoname)
        .bind("EGifOpen", api.open)
        .bind("EGifCloseFile", api.closeFile)
        .bind("EGifSetGifVersion", api.setGifVersion)
        .bind("EGifPutScreenDesc", api.putScreenDesc)
        .bind("EGifPutImageDesc", api.putImageDesc)
        .bind("EGifPutLine", api.putLine)
        .bind("EGifPutExtension", api.putExtension)
        .bind("EGifPutExtensionLeader", api.putExtensionLeader)
        .bind("EGifPutExtensionBlock", api.putExtensionBlock)
        .bind("EGifPutExtensionTrailer", api.putExtensionTrailer)
        .bind("EGifGCBToExtension", api.gcbToExtension)
        .bind("GifMakeMapObject", api.makeMapObject)
        .bind("GifFreeMapObject", api.freeMapObject)
        .complete();
}

} // namespace

const GifLibrary* gifLibrary() {
    return loadedOnce<GifLibrary, load>();
}

} // namespace pixva
