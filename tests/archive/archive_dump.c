/* SPDX-License-Identifier: GPL-3.0-or-later */
/* archive_dump ARCHIVE [INDEX...]: what the reader gives for an archive file, one line per
   fact, so that a test can build the reader as a game on another platform does and compare.
   The pixels and palettes appear as FNV-1a sums. The reader must be this file's first include,
   as its documentation asks. */
#define PIXVA_ARCHIVE_IMPLEMENTATION
#include "pixva_archive.h"

#include <stdlib.h>

static unsigned long fnv1a(const unsigned char* bytes, size_t size) {
    uint32_t sum = 2166136261u;
    size_t i;
    for (i = 0; i < size; ++i)
        sum = (sum ^ bytes[i]) * 16777619u;
    return (unsigned long)sum;
}

int main(int argc, char** argv) {
    pixva_archive archive;
    pixva_image image;
    unsigned char rgb[PIXVA_PALETTE_BYTES];
    pixva_error error;
    int i;
    if (argc < 2)
        return 2;
    error = pixva_archive_open_file(&archive, argv[1]);
    printf("open %d\n", (int)error);
    if (error != PIXVA_OK)
        return 0;
    printf("count %u hires %d\n", pixva_archive_count(&archive), pixva_archive_hires(&archive));
    error = pixva_archive_palette(&archive, PIXVA_PALETTES - 1, rgb, 6);
    printf("palette %d %lu\n", (int)error, fnv1a(rgb, sizeof rgb));
    for (i = 2; i < argc; ++i) {
        const unsigned index = (unsigned)strtoul(argv[i], NULL, 10);
        unsigned char* pixels;
        error = pixva_archive_image(&archive, index, &image);
        printf("image %u %d", index, (int)error);
        if (error == PIXVA_OK) {
            printf(" %s %lu %u %lu %ux%u", image.name, (unsigned long)image.offset, image.palette,
                   (unsigned long)image.pixel_count, image.width, image.height);
            pixels = (unsigned char*)malloc(image.pixel_count ? image.pixel_count : 1);
            if (!pixels)
                return 1;
            error = pixva_archive_pixels(&archive, index, pixels, image.pixel_count);
            printf(" pixels %d %lu", (int)error, fnv1a(pixels, image.pixel_count));
            free(pixels);
        }
        printf("\n");
    }
    pixva_archive_close(&archive);
    return 0;
}
