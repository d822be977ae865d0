// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/libraries/image_quant_library.hpp"

#include "platform/libraries/shared_library.hpp"

namespace pixva {

namespace {

// Binds the quantiser's functions into one table that callers get whole or not at all.
bool load(ImageQuantLibrary& api) {
    // A field added to ImageQuantLibrary needs its own bind here: without one it stays null while
    // complete() can still return true.
    return SharedLibrary(kImageQuantSoname)
        .bind("liq_attr_create", api.attrCreate)
        .bind("liq_attr_destroy", api.attrDestroy)
        .bind("liq_set_max_colors", api.setMaxColors)
        .bind("liq_set_min_posterization", api.setMinPosterization)
        .bind("liq_histogram_create", api.histogramCreate)
        .bind("liq_histogram_destroy", api.histogramDestroy)
        .bind("liq_histogram_add_colors", api.histogramAddColors)
        .bind("liq_histogram_quantize", api.histogramQuantize)
        .bind("liq_result_destroy", api.resultDestroy)
        .bind("liq_set_dithering_level", api.setDitheringLevel)
        .bind("liq_image_create_rgba", api.imageCreateRgba)
        .bind("liq_image_destroy", api.imageDestroy)
        .bind("liq_write_remapped_image", api.writeRemappedImage)
        .bind("liq_get_palette", api.getPalette)
        .complete();
}

} // namespace

const ImageQuantLibrary* imageQuantLibrary() {
    // A failed load is kept as well: a library installed while the process runs is not found until
    // the next start.
    return loadedOnce<ImageQuantLibrary, load>();
}

} // namespace pixva
