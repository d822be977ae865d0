/* SPDX-License-Identifier: GPL-3.0-or-later */
/* libFuzzer target: the archive reader on any bytes, through every call a game makes. */

#define PIXVA_ARCHIVE_IMPLEMENTATION
#include "pixva_archive.h"

#include <stdlib.h>

static void* allocate(void* user, size_t size) {
    (void)user;
    return malloc(size);
}

static void release(void* user, void* pointer) {
    (void)user;
    free(pointer);
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    /* Static because 1024 x 768 is 786,432 bytes, a heavy load for a stack. What one input leaves
       in it is still there for the next. */
    static unsigned char pixels[1024 * 768];
    unsigned char rgb[PIXVA_PALETTE_BYTES];
    pixva_allocator allocator;
    pixva_archive archive;
    pixva_image image;
    unsigned index, slot;
    /* Zeroed so that the search below still gets a terminated string when no image could be read. */
    char name[PIXVA_NAME_BYTES + 1] = {0};

    allocator.allocate = allocate;
    allocator.release = release;
    allocator.user = NULL;
    if (pixva_archive_open_memory(&archive, data, size) != PIXVA_OK)
        return 0;
    /* Runs one past the last index on purpose, so an index equal to the count is tried as well.
       With a count of 0 the body still runs once, for index 0. */
    for (index = 0; index <= pixva_archive_count(&archive); ++index) {
        unsigned char* copy = NULL;
        size_t copied = 0;
        if (pixva_archive_image(&archive, index, &image) == PIXVA_OK)
            memcpy(name, image.name, sizeof name);
        pixva_archive_pixels(&archive, index, pixels, sizeof pixels);
        /* The allocation follows a checked header, so it never exceeds the input. */
        if (pixva_archive_pixels_alloc(&archive, index, &allocator, &copy, &copied) == PIXVA_OK)
            release(NULL, copy);
    }
    /* Searches for the name of the last image that was read. The loop is over, so index is free to
       take the result. */
    pixva_archive_find(&archive, name, &index);
    /* As with the images, the last pass asks for a slot just past the end. */
    for (slot = 0; slot <= PIXVA_PALETTES; ++slot) {
        pixva_archive_palette(&archive, slot, rgb, 6);
        pixva_archive_palette(&archive, slot, rgb, 8);
    }
    pixva_archive_close(&archive);
    return 0;
}
