// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The GIF writer, loaded only when an animation is exported: linked, it would load with every
// command of the batch tool.

#include <gif_lib.h>

namespace pixva {

inline constexpr const char* kGifSoname = "libgif.so.7";

struct GifLibrary {
    decltype(&EGifOpen) open = nullptr;
    decltype(&EGifCloseFile) closeFile = nullptr;
    decltype(&EGifSetGifVersion) setGifVersion = nullptr;
    decltype(&EGifPutScreenDesc) putScreenDesc = nullptr;
    decltype(&EGifPutImageDesc) putImageDesc = nullptr;
    decltype(&EGifPutLine) putLine = nullptr;
    decltype(&EGifPutExtension) putExtension = nullptr;
    decltype(&EGifPutExtensionLeader) putExtensionLeader = nullptr;
    decltype(&EGifPutExtensionBlock) putExtensionBlock = nullptr;
    decltype(&EGifPutExtensionTrailer) putExtensionTrailer = nullptr;
    decltype(&EGifGCBToExtension) gcbToExtension = nullptr;
    decltype(&GifMakeMapObject) makeMapObject = nullptr;
    decltype(&GifFreeMapObject) freeMapObject = nullptr;
};

/// The GIF writer's functions, loaded on first use; nullptr when it is not installed.
const GifLibrary* gifLibrary();

} // namespace pixva
