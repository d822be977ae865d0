// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/libraries/chafa_library.hpp"

#include "platform/libraries/shared_library.hpp"

namespace pixva {

namespace {

// Fills one table of function pointers from two libraries opened at run time, the renderer and
// GLib, and hands it out only if each lookup succeeded. Each bind pairs a symbol name with a field
// whose type comes from the header; the compiler cannot check that the two belong together, so a
// swapped pair can still compile. loadedOnce runs load a single time and keeps its result for
// later calls.
bool load(ChafaLibrary& api) {
    // A missing symbol leaves its field null and turns the whole chain false, though the binds
    // after it still run; GLib is then not opened at all.
    const bool renderer =
        SharedLibrary(kChafaSoname)
            .bind("chafa_canvas_config_new", api.canvasConfigNew)
            .bind("chafa_canvas_config_unref", api.canvasConfigUnref)
            .bind("chafa_canvas_config_set_geometry", api.setGeometry)
            .bind("chafa_canvas_config_set_cell_geometry", api.setCellGeometry)
            .bind("chafa_canvas_config_set_pixel_mode", api.setPixelMode)
            .bind("chafa_canvas_config_set_dither_mode", api.setDitherMode)
            .bind("chafa_canvas_config_set_preprocessing_enabled", api.setPreprocessingEnabled)
            .bind("chafa_canvas_config_set_color_extractor", api.setColorExtractor)
            .bind("chafa_canvas_config_set_work_factor", api.setWorkFactor)
            .bind("chafa_canvas_config_set_canvas_mode", api.setCanvasMode)
            .bind("chafa_canvas_config_set_symbol_map", api.setSymbolMap)
            .bind("chafa_symbol_map_new", api.symbolMapNew)
            .bind("chafa_symbol_map_unref", api.symbolMapUnref)
            .bind("chafa_symbol_map_add_by_tags", api.symbolMapAddByTags)
            .bind("chafa_canvas_new", api.canvasNew)
            .bind("chafa_canvas_unref", api.canvasUnref)
            .bind("chafa_canvas_draw_all_pixels", api.drawAllPixels)
            .bind("chafa_canvas_print", api.canvasPrint)
            .bind("chafa_term_db_get_default", api.termDbGetDefault)
            .bind("chafa_term_db_get_fallback_info", api.termDbGetFallbackInfo)
            .bind("chafa_term_info_unref", api.termInfoUnref)
            .complete();
    // Already loaded with the renderer; named by its own soname all the same.
    return renderer &&
           SharedLibrary("libglib-2.0.so.0").bind("g_string_free", api.stringFree).complete();
}

} // namespace

const ChafaLibrary* chafaLibrary() {
    return loadedOnce<ChafaLibrary, load>();
}

} // namespace pixva
