/* SPDX-License-Identifier: MIT */
/* pixva_archive.h - reads PixelVaultMaker sprite archives (resource files).

   A single-file C99 library. Copy it into your game, then in exactly one C or C++ file write

       #define PIXVA_ARCHIVE_IMPLEMENTATION
       #include "pixva_archive.h"

   Every other file includes it without the define. Define PIXVA_ARCHIVE_STATIC as well to make
   every function static to that file, and PIXVA_ARCHIVE_NO_STDIO to leave out the file reader.

   The library depends on nothing beyond the C library and allocates no memory, except in
   pixva_archive_pixels_alloc, which takes the caller's allocator. Every offset, size and count
   read from the archive is checked against the archive's length before it is used; a damaged
   archive gives an error code, never a read outside the data.

   Archive files of any size the format allows (up to 3,145,903,702 bytes) open on 32-bit
   systems too. For that, 32-bit POSIX C libraries need _FILE_OFFSET_BITS 64: the
   implementation defines it unless it is defined already, which takes effect when this header
   comes before every system header of the implementation's file; otherwise compile that file
   with -D_FILE_OFFSET_BITS=64.

   Typical use:

       pixva_archive archive;
       pixva_image image;
       unsigned index;
       if (pixva_archive_open_file(&archive, "SPRITES.RES") == PIXVA_OK &&
           pixva_archive_find(&archive, "SHIP", &index) == PIXVA_OK &&
           pixva_archive_image(&archive, index, &image) == PIXVA_OK) {
           pixels = my_alloc(image.pixel_count);
           pixva_archive_pixels(&archive, index, pixels, image.pixel_count);
           pixva_archive_palette(&archive, image.palette, rgb, 8);
       }
       pixva_archive_close(&archive);

   The format is described in docs/format.md of the PixelVaultMaker sources.

   Copyright (c) 2026 PixelVault Team

   Permission is hereby granted, free of charge, to any person obtaining a copy of this software
   and associated documentation files (the "Software"), to deal in the Software without
   restriction, including without limitation the rights to use, copy, modify, merge, publish,
   distribute, sublicense, and/or sell copies of the Software, and to permit persons to whom the
   Software is furnished to do so, subject to the following conditions:

   The above copyright notice and this permission notice shall be included in all copies or
   substantial portions of the Software.

   THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING
   BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND
   NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM,
   DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
   OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE. */

/* Large files through fopen on 32-bit POSIX systems; outside the include guard, so that it also
   applies when the declarations were included before. */
#if defined(PIXVA_ARCHIVE_IMPLEMENTATION) && !defined(PIXVA_ARCHIVE_NO_STDIO) &&                   \
    !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64
#endif

#ifndef PIXVA_ARCHIVE_H
#define PIXVA_ARCHIVE_H

#include <stddef.h>
#include <stdint.h>
#ifndef PIXVA_ARCHIVE_NO_STDIO
#include <stdio.h>
#endif

#ifdef PIXVA_ARCHIVE_STATIC
#define PIXVA_ARCHIVE_API static
#else
#define PIXVA_ARCHIVE_API extern
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define PIXVA_ARCHIVE_VERSION 1

/* Fixed sizes of the format. */
#define PIXVA_HEAD_SIZE 71702u
#define PIXVA_MAX_IMAGES 4000u
#define PIXVA_PALETTES 10u
#define PIXVA_PALETTE_BYTES 768u
#define PIXVA_NAME_BYTES 10u
#define PIXVA_IMAGE_HEADER_SIZE 26u

/* One code per kind of fault. */
typedef enum pixva_error {
    PIXVA_OK = 0,
    PIXVA_ERROR_ARGUMENT,       /* a null pointer, or a bit depth other than 6 or 8 */
    PIXVA_ERROR_IO,             /* the file cannot be opened, sized or read */
    PIXVA_ERROR_SHORT_HEAD,     /* the data end before the 71,702-byte head */
    PIXVA_ERROR_IDENTIFICATION, /* the data do not begin with "PixelVaultMaker220" and a zero */
    PIXVA_ERROR_COUNT,          /* the image count in the head is above 4000 */
    PIXVA_ERROR_INDEX,          /* an image index at or above the image count */
    PIXVA_ERROR_NOT_FOUND,      /* no image of the name */
    PIXVA_ERROR_OFFSET,         /* a directory offset inside the head or past the end */
    PIXVA_ERROR_PIXEL_COUNT,    /* an image header whose pixel count is not width x height */
    PIXVA_ERROR_SHORT_BLOCK,    /* an image's pixels run past the end of the data */
    PIXVA_ERROR_PALETTE,        /* a palette number above 9 */
    PIXVA_ERROR_BUFFER,         /* the caller's buffer is smaller than the pixels */
    PIXVA_ERROR_MEMORY          /* the caller's allocator gave nothing */
} pixva_error;

/* An open archive. Treat the fields as private. */
typedef struct pixva_archive {
    const unsigned char* data; /* the archive in memory, or null for a file */
#ifndef PIXVA_ARCHIVE_NO_STDIO
    FILE* file;
#else
    void* file;
#endif
    uint64_t size;
    unsigned count;
    int hires;
} pixva_archive;

/* The header of one image block. */
typedef struct pixva_image {
    char name[PIXVA_NAME_BYTES + 1]; /* code page 437, zero-terminated */
    uint32_t offset;                 /* of the block in the archive */
    unsigned palette;                /* 0 to 9 */
    uint32_t pixel_count;            /* width x height, the bytes pixva_archive_pixels writes */
    unsigned width, height;
    unsigned centre_x, centre_y;
    unsigned row_padding; /* of the bitmap the image was built from */
} pixva_image;

/* Memory for pixva_archive_pixels_alloc: allocate(user, size) and release(user, pointer). */
typedef struct pixva_allocator {
    void* (*allocate)(void* user, size_t size);
    void (*release)(void* user, void* pointer);
    void* user;
} pixva_allocator;

/* Opens an archive held in memory; the data must stay valid until pixva_archive_close. */
PIXVA_ARCHIVE_API pixva_error pixva_archive_open_memory(pixva_archive* archive, const void* data,
                                                        size_t size);
#ifndef PIXVA_ARCHIVE_NO_STDIO
/* Opens an archive file; it stays open until pixva_archive_close. */
PIXVA_ARCHIVE_API pixva_error pixva_archive_open_file(pixva_archive* archive, const char* path);
#endif
/* Closes the file of an archive; harmless for memory and for a failed open. */
PIXVA_ARCHIVE_API void pixva_archive_close(pixva_archive* archive);

PIXVA_ARCHIVE_API unsigned pixva_archive_count(const pixva_archive* archive);
/* 1 when the archive was built for pictures up to 1024 x 768, 0 for up to 320 x 200. */
PIXVA_ARCHIVE_API int pixva_archive_hires(const pixva_archive* archive);

/* The image at a directory index, 0 to count - 1, checked against the archive. */
PIXVA_ARCHIVE_API pixva_error pixva_archive_image(pixva_archive* archive, unsigned index,
                                                  pixva_image* image);
/* The index of the first image of a name, letters a-z compared without regard to case. */
PIXVA_ARCHIVE_API pixva_error pixva_archive_find(pixva_archive* archive, const char* name,
                                                 unsigned* index);
/* The image's pixel_count bytes, top row first, rows width bytes long without padding. */
PIXVA_ARCHIVE_API pixva_error pixva_archive_pixels(pixva_archive* archive, unsigned index,
                                                   void* buffer, size_t buffer_size);
/* The same into memory from the allocator; *pixels must be released with it. */
PIXVA_ARCHIVE_API pixva_error pixva_archive_pixels_alloc(pixva_archive* archive, unsigned index,
                                                         const pixva_allocator* allocator,
                                                         unsigned char** pixels, size_t* size);
/* Palette slot 0 to 9 as 256 x red, green, blue. bits 6 gives the stored values 0 to 63; bits
   8 widens them as the display does, (v << 2) | (v >> 4), so 63 becomes 255. Stored bytes are
   taken modulo 64, as the video card's colour registers take them. */
PIXVA_ARCHIVE_API pixva_error pixva_archive_palette(pixva_archive* archive, unsigned slot,
                                                    unsigned char rgb[PIXVA_PALETTE_BYTES],
                                                    int bits);
/* A short English text for an error code. */
PIXVA_ARCHIVE_API const char* pixva_error_text(pixva_error error);

#ifdef __cplusplus
}
#endif

#endif /* PIXVA_ARCHIVE_H */

#ifdef PIXVA_ARCHIVE_IMPLEMENTATION
#ifndef PIXVA_ARCHIVE_IMPLEMENTED
#define PIXVA_ARCHIVE_IMPLEMENTED

#include <limits.h>
#include <string.h>

/* How the file is positioned: with 64-bit offsets where the C library has them, elsewhere with
   steps that each fit a long. */
#ifndef PIXVA_ARCHIVE_NO_STDIO
#if defined(_WIN32) && (defined(_MSC_VER) || defined(__MINGW32__))
#define PIXVA__SEEK_WINDOWS 1
#elif defined(_POSIX_C_SOURCE) && _POSIX_C_SOURCE >= 200112L
#include <sys/types.h>
#define PIXVA__SEEK_POSIX 1
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define PIXVA__DIRECTORY_OFFSET 22u
#define PIXVA__ENTRY_SIZE 16u
#define PIXVA__PALETTE_BANK_OFFSET 64022u

static const char pixva__identification[19] = "PixelVaultMaker220";

static unsigned pixva__u16(const unsigned char* p) {
    return (unsigned)p[0] | ((unsigned)p[1] << 8);
}

static uint32_t pixva__u32(const unsigned char* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

#ifndef PIXVA_ARCHIVE_NO_STDIO
/* Every byte the format can address lies below 2^33 + 26 (a 32-bit offset, the header, a 32-bit
   pixel count), so a longer file reads the same as one of this length. */
#define PIXVA__SIZE_LIMIT ((uint64_t)1 << 34)

/* 1 when the stream is now at offset. */
static int pixva__seek(FILE* file, uint64_t offset) {
#if defined(PIXVA__SEEK_WINDOWS)
    if (offset > PIXVA__SIZE_LIMIT)
        return 0;
    return _fseeki64(file, (__int64)offset, SEEK_SET) == 0;
#elif defined(PIXVA__SEEK_POSIX)
    if (offset > PIXVA__SIZE_LIMIT || offset > ((uint64_t)1 << (sizeof(off_t) * CHAR_BIT - 1)) - 1u)
        return 0;
    return fseeko(file, (off_t)offset, SEEK_SET) == 0;
#else
    /* The C library keeps positions beyond LONG_MAX itself; fseek only cannot name them. */
    long step = offset > (uint64_t)LONG_MAX ? LONG_MAX : (long)offset;
    if (offset > PIXVA__SIZE_LIMIT || fseek(file, step, SEEK_SET) != 0)
        return 0;
    for (offset -= (uint64_t)step; offset > 0; offset -= (uint64_t)step) {
        step = offset > (uint64_t)LONG_MAX ? LONG_MAX : (long)offset;
        if (fseek(file, step, SEEK_CUR) != 0)
            return 0;
    }
    return 1;
#endif
}

#if !defined(PIXVA__SEEK_WINDOWS) && !defined(PIXVA__SEEK_POSIX)
/* 1 when the file holds a byte at position. */
static int pixva__has_byte(FILE* file, uint64_t position) {
    clearerr(file);
    return pixva__seek(file, position) && fgetc(file) != EOF;
}
#endif

/* The file's length, at most PIXVA__SIZE_LIMIT; 1 when it could be found. */
static int pixva__file_size(FILE* file, uint64_t* size) {
#if defined(PIXVA__SEEK_WINDOWS)
    __int64 end;
    if (_fseeki64(file, 0, SEEK_END) != 0 || (end = _ftelli64(file)) < 0)
        return 0;
    *size = (uint64_t)end;
#elif defined(PIXVA__SEEK_POSIX)
    off_t end;
    if (fseeko(file, 0, SEEK_END) != 0 || (end = ftello(file)) < 0)
        return 0;
    *size = (uint64_t)end;
#else
    long end;
    uint64_t known = 0, beyond = PIXVA__SIZE_LIMIT + 1; /* the length is in [known, beyond) */
    if (fseek(file, 0, SEEK_END) != 0)
        return 0;
    end = ftell(file);
    if (end >= 0) {
        *size = (uint64_t)end;
    } else {
        /* Longer than a long can count: the end is found by reading single bytes. */
        while (beyond - known > 1) {
            const uint64_t middle = known + (beyond - known) / 2;
            if (pixva__has_byte(file, middle - 1))
                known = middle;
            else
                beyond = middle;
        }
        clearerr(file);
        *size = known;
    }
#endif
    if (*size > PIXVA__SIZE_LIMIT)
        *size = PIXVA__SIZE_LIMIT;
    return 1;
}
#endif

/* Reads size bytes at offset, which the caller has checked against archive->size. */
static pixva_error pixva__read(pixva_archive* archive, uint64_t offset, void* out, size_t size) {
    if (offset > archive->size || size > archive->size - offset)
        return PIXVA_ERROR_IO;
    if (archive->data) {
        if (size > 0)
            memcpy(out, archive->data + (size_t)offset, size);
        return PIXVA_OK;
    }
#ifndef PIXVA_ARCHIVE_NO_STDIO
    if (archive->file) {
        if (!pixva__seek(archive->file, offset))
            return PIXVA_ERROR_IO;
        if (fread(out, 1, size, archive->file) != size)
            return PIXVA_ERROR_IO;
        return PIXVA_OK;
    }
#endif
    return PIXVA_ERROR_ARGUMENT;
}

static pixva_error pixva__open_head(pixva_archive* archive) {
    unsigned char header[PIXVA__DIRECTORY_OFFSET];
    unsigned count;
    pixva_error error;
    if (archive->size < PIXVA_HEAD_SIZE)
        return PIXVA_ERROR_SHORT_HEAD;
    error = pixva__read(archive, 0, header, sizeof header);
    if (error != PIXVA_OK)
        return error;
    if (memcmp(header, pixva__identification, sizeof pixva__identification) != 0)
        return PIXVA_ERROR_IDENTIFICATION;
    count = pixva__u16(header + 20);
    if (count > PIXVA_MAX_IMAGES)
        return PIXVA_ERROR_COUNT;
    archive->count = count;
    archive->hires = header[19] == 1;
    return PIXVA_OK;
}

static void pixva__clear(pixva_archive* archive) {
    archive->data = NULL;
    archive->file = NULL;
    archive->size = 0;
    archive->count = 0;
    archive->hires = 0;
}

PIXVA_ARCHIVE_API pixva_error pixva_archive_open_memory(pixva_archive* archive, const void* data,
                                                        size_t size) {
    pixva_error error;
    if (!archive)
        return PIXVA_ERROR_ARGUMENT;
    pixva__clear(archive);
    if (!data && size > 0)
        return PIXVA_ERROR_ARGUMENT;
    archive->data = (const unsigned char*)data;
    archive->size = size;
    error = pixva__open_head(archive);
    if (error != PIXVA_OK)
        pixva__clear(archive);
    return error;
}

#ifndef PIXVA_ARCHIVE_NO_STDIO
PIXVA_ARCHIVE_API pixva_error pixva_archive_open_file(pixva_archive* archive, const char* path) {
    pixva_error error;
    if (!archive)
        return PIXVA_ERROR_ARGUMENT;
    pixva__clear(archive);
    if (!path)
        return PIXVA_ERROR_ARGUMENT;
    archive->file = fopen(path, "rb");
    if (!archive->file)
        return PIXVA_ERROR_IO;
    if (!pixva__file_size(archive->file, &archive->size)) {
        pixva_archive_close(archive);
        return PIXVA_ERROR_IO;
    }
    error = pixva__open_head(archive);
    if (error != PIXVA_OK)
        pixva_archive_close(archive);
    return error;
}
#endif

PIXVA_ARCHIVE_API void pixva_archive_close(pixva_archive* archive) {
    if (!archive)
        return;
#ifndef PIXVA_ARCHIVE_NO_STDIO
    if (archive->file)
        fclose(archive->file);
#endif
    pixva__clear(archive);
}

PIXVA_ARCHIVE_API unsigned pixva_archive_count(const pixva_archive* archive) {
    return archive ? archive->count : 0;
}

PIXVA_ARCHIVE_API int pixva_archive_hires(const pixva_archive* archive) {
    return archive ? archive->hires : 0;
}

/* The directory entry's name (up to its zero, at most 9 characters) and offset. */
static pixva_error pixva__entry(pixva_archive* archive, unsigned index, char name[11],
                                uint32_t* offset) {
    unsigned char entry[PIXVA__ENTRY_SIZE];
    size_t i;
    pixva_error error;
    if (index >= archive->count)
        return PIXVA_ERROR_INDEX;
    error = pixva__read(archive, PIXVA__DIRECTORY_OFFSET + (uint64_t)index * PIXVA__ENTRY_SIZE,
                        entry, sizeof entry);
    if (error != PIXVA_OK)
        return error;
    for (i = 0; i < PIXVA_NAME_BYTES - 1 && entry[2 + i] != 0; ++i)
        name[i] = (char)entry[2 + i];
    name[i] = 0;
    *offset = pixva__u32(entry + 12);
    return PIXVA_OK;
}

PIXVA_ARCHIVE_API pixva_error pixva_archive_image(pixva_archive* archive, unsigned index,
                                                  pixva_image* image) {
    unsigned char block[PIXVA_IMAGE_HEADER_SIZE];
    char name[PIXVA_NAME_BYTES + 1];
    uint32_t offset = 0;
    uint64_t pixels;
    size_t i;
    pixva_error error;
    if (!archive || !image)
        return PIXVA_ERROR_ARGUMENT;
    error = pixva__entry(archive, index, name, &offset);
    if (error != PIXVA_OK)
        return error;
    /* No block lies in the head; offset 0 marks a row without an image. */
    if (offset < PIXVA_HEAD_SIZE || (uint64_t)offset + PIXVA_IMAGE_HEADER_SIZE > archive->size)
        return PIXVA_ERROR_OFFSET;
    error = pixva__read(archive, offset, block, sizeof block);
    if (error != PIXVA_OK)
        return error;
    memset(image, 0, sizeof *image);
    for (i = 0; i < PIXVA_NAME_BYTES - 1 && block[i] != 0; ++i)
        image->name[i] = (char)block[i];
    image->offset = offset;
    image->palette = pixva__u16(block + 10);
    image->pixel_count = pixva__u32(block + 12);
    image->width = pixva__u16(block + 16);
    image->height = pixva__u16(block + 18);
    image->centre_x = pixva__u16(block + 20);
    image->centre_y = pixva__u16(block + 22);
    image->row_padding = pixva__u16(block + 24);
    pixels = (uint64_t)image->width * image->height;
    if (image->pixel_count != pixels)
        return PIXVA_ERROR_PIXEL_COUNT;
    if (image->palette >= PIXVA_PALETTES)
        return PIXVA_ERROR_PALETTE;
    if ((uint64_t)offset + PIXVA_IMAGE_HEADER_SIZE + pixels > archive->size)
        return PIXVA_ERROR_SHORT_BLOCK;
    return PIXVA_OK;
}

static int pixva__fold(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

PIXVA_ARCHIVE_API pixva_error pixva_archive_find(pixva_archive* archive, const char* name,
                                                 unsigned* index) {
    char entry[PIXVA_NAME_BYTES + 1];
    uint32_t offset;
    unsigned i;
    size_t k;
    pixva_error error;
    if (!archive || !name || !index)
        return PIXVA_ERROR_ARGUMENT;
    for (i = 0; i < archive->count; ++i) {
        error = pixva__entry(archive, i, entry, &offset);
        if (error != PIXVA_OK)
            return error;
        for (k = 0; entry[k] != 0 &&
                    pixva__fold((unsigned char)entry[k]) == pixva__fold((unsigned char)name[k]);
             ++k) {
        }
        if (entry[k] == 0 && name[k] == 0) {
            *index = i;
            return PIXVA_OK;
        }
    }
    return PIXVA_ERROR_NOT_FOUND;
}

PIXVA_ARCHIVE_API pixva_error pixva_archive_pixels(pixva_archive* archive, unsigned index,
                                                   void* buffer, size_t buffer_size) {
    pixva_image image;
    pixva_error error;
    if (!archive || (!buffer && buffer_size > 0))
        return PIXVA_ERROR_ARGUMENT;
    error = pixva_archive_image(archive, index, &image);
    if (error != PIXVA_OK)
        return error;
    if (buffer_size < image.pixel_count)
        return PIXVA_ERROR_BUFFER;
    if (image.pixel_count == 0)
        return PIXVA_OK;
    return pixva__read(archive, (uint64_t)image.offset + PIXVA_IMAGE_HEADER_SIZE, buffer,
                       image.pixel_count);
}

PIXVA_ARCHIVE_API pixva_error pixva_archive_pixels_alloc(pixva_archive* archive, unsigned index,
                                                         const pixva_allocator* allocator,
                                                         unsigned char** pixels, size_t* size) {
    pixva_image image;
    pixva_error error;
    unsigned char* memory;
    if (!archive || !allocator || !allocator->allocate || !allocator->release || !pixels || !size)
        return PIXVA_ERROR_ARGUMENT;
    *pixels = NULL;
    *size = 0;
    error = pixva_archive_image(archive, index, &image);
    if (error != PIXVA_OK)
        return error;
    /* One byte at least, so that an empty image still gives a pointer to release. */
    memory = (unsigned char*)allocator->allocate(allocator->user,
                                                 image.pixel_count ? image.pixel_count : 1);
    if (!memory)
        return PIXVA_ERROR_MEMORY;
    error = pixva_archive_pixels(archive, index, memory, image.pixel_count);
    if (error != PIXVA_OK) {
        allocator->release(allocator->user, memory);
        return error;
    }
    *pixels = memory;
    *size = image.pixel_count;
    return PIXVA_OK;
}

PIXVA_ARCHIVE_API pixva_error pixva_archive_palette(pixva_archive* archive, unsigned slot,
                                                    unsigned char rgb[PIXVA_PALETTE_BYTES],
                                                    int bits) {
    size_t i;
    pixva_error error;
    if (!archive || !rgb || (bits != 6 && bits != 8))
        return PIXVA_ERROR_ARGUMENT;
    if (slot >= PIXVA_PALETTES)
        return PIXVA_ERROR_PALETTE;
    error = pixva__read(archive, PIXVA__PALETTE_BANK_OFFSET + (uint64_t)slot * PIXVA_PALETTE_BYTES,
                        rgb, PIXVA_PALETTE_BYTES);
    if (error != PIXVA_OK)
        return error;
    for (i = 0; i < PIXVA_PALETTE_BYTES; ++i) {
        const unsigned v = rgb[i] & 63u;
        rgb[i] = (unsigned char)(bits == 8 ? (v << 2) | (v >> 4) : v);
    }
    return PIXVA_OK;
}

PIXVA_ARCHIVE_API const char* pixva_error_text(pixva_error error) {
    switch (error) {
    case PIXVA_OK:
        return "no error";
    case PIXVA_ERROR_ARGUMENT:
        return "invalid argument";
    case PIXVA_ERROR_IO:
        return "the file cannot be opened or read";
    case PIXVA_ERROR_SHORT_HEAD:
        return "shorter than the head of an archive";
    case PIXVA_ERROR_IDENTIFICATION:
        return "not a PixelVaultMaker archive";
    case PIXVA_ERROR_COUNT:
        return "image count above 4000";
    case PIXVA_ERROR_INDEX:
        return "no image of that index";
    case PIXVA_ERROR_NOT_FOUND:
        return "no image of that name";
    case PIXVA_ERROR_OFFSET:
        return "image offset outside the archive";
    case PIXVA_ERROR_PIXEL_COUNT:
        return "pixel count differs from width x height";
    case PIXVA_ERROR_SHORT_BLOCK:
        return "image pixels run past the end";
    case PIXVA_ERROR_PALETTE:
        return "palette number above 9";
    case PIXVA_ERROR_BUFFER:
        return "buffer too small for the pixels";
    case PIXVA_ERROR_MEMORY:
        return "out of memory";
    }
    return "unknown error";
}

#ifdef __cplusplus
}
#endif

#endif /* PIXVA_ARCHIVE_IMPLEMENTED */
#endif /* PIXVA_ARCHIVE_IMPLEMENTATION */
