/* SPDX-License-Identifier: MIT */
/* archive_to_ppm: one image of a sprite archive as a binary PPM, in its palette's colours.

   usage: archive_to_ppm ARCHIVE NAME OUT.ppm
          archive_to_ppm ARCHIVE '#INDEX' OUT.ppm */

#define PIXVA_ARCHIVE_IMPLEMENTATION
#include "pixva_archive.h"

#include <stdio.h>
#include <stdlib.h>

/* The pixel buffer comes from here, and main frees it with plain free(), so this has to stay on
   malloc. */
static void* allocate(void* user, size_t size) {
    (void)user;
    return malloc(size);
}

static void release(void* user, void* pointer) {
    (void)user;
    free(pointer);
}

/* Returns 1 so that main can pass it on as the exit status; 2 is kept for wrong usage. */
static int fail(const char* what, pixva_error error) {
    fprintf(stderr, "archive_to_ppm: %s: %s\n", what, pixva_error_text(error));
    return 1;
}

/* The image's index: "#3" is the fourth image, anything else a name. */
static pixva_error find_image(pixva_archive* archive, const char* which, unsigned* index) {
    /* A leading '#' is taken as an index, so an image whose own name starts with '#' is not found
       by name. */
    if (which[0] == '#') {
        char* end = NULL;
        const unsigned long number = strtoul(which + 1, &end, 10);
        /* "#" alone and "#3x" fail on the end pointer. "#-1" wraps to a huge value in strtoul and
           fails against the count. */
        if (end == which + 1 || *end != 0 || number >= pixva_archive_count(archive))
            return PIXVA_ERROR_INDEX;
        *index = (unsigned)number;
        return PIXVA_OK;
    }
    return pixva_archive_find(archive, which, index);
}

int main(int argc, char** argv) {
    pixva_archive archive;
    pixva_image image;
    pixva_allocator allocator;
    unsigned char rgb[PIXVA_PALETTE_BYTES];
    unsigned char* pixels = NULL;
    size_t size = 0, i;
    unsigned index = 0;
    pixva_error error;
    FILE* out;
    int written;

    if (argc != 4) {
        fprintf(stderr, "usage: archive_to_ppm ARCHIVE NAME|#INDEX OUT.ppm\n");
        return 2;
    }
    error = pixva_archive_open_file(&archive, argv[1]);
    if (error != PIXVA_OK)
        return fail(argv[1], error);
    allocator.allocate = allocate;
    allocator.release = release;
    allocator.user = NULL;
    /* Each step needs the one before: the index gives the image, the image its palette. The first
       failure ends the chain with its code in error. */
    if ((error = find_image(&archive, argv[2], &index)) != PIXVA_OK ||
        (error = pixva_archive_image(&archive, index, &image)) != PIXVA_OK ||
        (error = pixva_archive_palette(&archive, image.palette, rgb, 8)) != PIXVA_OK ||
        (error = pixva_archive_pixels_alloc(&archive, index, &allocator, &pixels, &size)) !=
            PIXVA_OK) {
        pixva_archive_close(&archive);
        return fail(argv[2], error);
    }
    pixva_archive_close(&archive);

    /* Opened only once the image is decoded, so a wrong name leaves an existing output file as it
       was. */
    out = fopen(argv[3], "wb");
    if (!out) {
        perror(argv[3]);
        free(pixels);
        return 1;
    }
    written = fprintf(out, "P6\n%u %u\n255\n", image.width, image.height) > 0;
    /* One byte per pixel: value 7 takes bytes 21 to 23 of rgb. */
    for (i = 0; written && i < size; ++i)
        written = fwrite(rgb + 3 * (size_t)pixels[i], 1, 3, out) == 3;
    free(pixels);
    /* fclose stands first so that it runs after a failed write too; buffered data may fail only
       here. */
    if (fclose(out) != 0 || !written) {
        fprintf(stderr, "archive_to_ppm: %s could not be written\n", argv[3]);
        return 1;
    }
    return 0;
}
