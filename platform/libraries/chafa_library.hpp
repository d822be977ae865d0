// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The symbol and pixel-protocol renderer and the GLib string it prints into, loaded only when
// a frame goes to a terminal: linked, they and their dependencies would load with every
// command of the batch tool.

#include <chafa.h>

namespace pixva {

inline constexpr const char* kChafaSoname = "libchafa.so.0";

struct ChafaLibrary {
    decltype(&chafa_canvas_config_new) canvasConfigNew = nullptr;
    decltype(&chafa_canvas_config_unref) canvasConfigUnref = nullptr;
    decltype(&chafa_canvas_config_set_geometry) setGeometry = nullptr;
    decltype(&chafa_canvas_config_set_cell_geometry) setCellGeometry = nullptr;
    decltype(&chafa_canvas_config_set_pixel_mode) setPixelMode = nullptr;
    decltype(&chafa_canvas_config_set_dither_mode) setDitherMode = nullptr;
    decltype(&chafa_canvas_config_set_preprocessing_enabled) setPreprocessingEnabled = nullptr;
    decltype(&chafa_canvas_config_set_color_extractor) setColorExtractor = nullptr;
    decltype(&chafa_canvas_config_set_work_factor) setWorkFactor = nullptr;
    decltype(&chafa_canvas_config_set_canvas_mode) setCanvasMode = nullptr;
    decltype(&chafa_canvas_config_set_symbol_map) setSymbolMap = nullptr;
    decltype(&chafa_symbol_map_new) symbolMapNew = nullptr;
    decltype(&chafa_symbol_map_unref) symbolMapUnref = nullptr;
    decltype(&chafa_symbol_map_add_by_tags) symbolMapAddByTags = nullptr;
    decltype(&chafa_canvas_new) canvasNew = nullptr;
    decltype(&chafa_canvas_unref) canvasUnref = nullptr;
    decltype(&chafa_canvas_draw_all_pixels) drawAllPixels = nullptr;
    decltype(&chafa_canvas_print) canvasPrint = nullptr;
    decltype(&chafa_term_db_get_default) termDbGetDefault = nullptr;
    decltype(&chafa_term_db_get_fallback_info) termDbGetFallbackInfo = nullptr;
    decltype(&chafa_term_info_unref) termInfoUnref = nullptr;
    decltype(&g_string_free) stringFree = nullptr; // GLib's, a dependency of the renderer
};

/// The renderer's functions, loaded on first use; nullptr when it is not installed.
const ChafaLibrary* chafaLibrary();

} // namespace pixva
