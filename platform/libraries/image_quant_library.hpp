// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The palette quantiser, loaded only when an import has more colours than a palette holds:
// linked, it and its OpenMP runtime would load with every command of the batch tool.

#include <libimagequant.h>

namespace pixva {

inline constexpr const char* kImageQuantSoname = "libimagequant.so.0";

struct ImageQuantLibrary {
    decltype(&liq_attr_create) attrCreate = nullptr;
    decltype(&liq_attr_destroy) attrDestroy = nullptr;
    decltype(&liq_set_max_colors) setMaxColors = nullptr;
    decltype(&liq_set_min_posterization) setMinPosterization = nullptr;
    decltype(&liq_histogram_create) histogramCreate = nullptr;
    decltype(&liq_histogram_destroy) histogramDestroy = nullptr;
    decltype(&liq_histogram_add_colors) histogramAddColors = nullptr;
    decltype(&liq_histogram_quantize) histogramQuantize = nullptr;
    decltype(&liq_result_destroy) resultDestroy = nullptr;
    decltype(&liq_set_dithering_level) setDitheringLevel = nullptr;
    decltype(&liq_image_create_rgba) imageCreateRgba = nullptr;
    decltype(&liq_image_destroy) imageDestroy = nullptr;
    decltype(&liq_write_remapped_image) writeRemappedImage = nullptr;
    decltype(&liq_get_palette) getPalette = nullptr;
};

/// The quantiser's functions, loaded on first use; nullptr when it is not installed.
const ImageQuantLibrary* imageQuantLibrary();

} // namespace pixva
