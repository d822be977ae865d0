/* SPDX-License-Identifier: MIT */
/* sdl_animation: plays images of a sprite archive as one animation in an SDL2 window.

   usage: sdl_animation [-k INDEX] [-d MS] [-b R,G,B] [-s FRAME OUT.ppm] ARCHIVE NAME...

   Every NAME is one frame, in the order given (the ids of one animation group of
   `pixva-cli header --modern` in their order). Each frame becomes an 8-bit SDL_Surface with its
   image's palette and a colour key on the transparent index (-k, default 0), and is blitted with
   its hotspot (the image's centre fields) on the middle of the window, every MS milliseconds
   (-d, default 100) over the background colour (-b, default 0,0,0). Escape, Q or closing the
   window ends it.

   -s FRAME OUT.ppm draws frame FRAME (from 0) once into an offscreen surface of the window's
   size, writes it as a binary PPM and ends; with SDL_VIDEODRIVER=dummy it needs no display. */

#define PIXVA_ARCHIVE_IMPLEMENTATION
#include "pixva_archive.h"

#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct frame {
    pixva_image image;
    SDL_Surface* surface;
} frame;

/* Where the frames' hotspots lie in the window, and the window's size: wide and high enough
   for every frame around that one point. */
typedef struct stage {
    int anchor_x, anchor_y;
    int width, height;
} stage;

static void* allocate(void* user, size_t size) {
    (void)user;
    return malloc(size);
}

static void release(void* user, void* pointer) {
    (void)user;
    free(pointer);
}

/* A number from min to max, the whole text; -1 otherwise. */
static long parse_number(const char* text, long min, long max) {
    char* end = NULL;
    long value;
    if (text[0] < '0' || text[0] > '9')
        return -1;
    value = strtol(text, &end, 10);
    if (*end != 0 || value < min || value > max)
        return -1;
    return value;
}

static int parse_colour(const char* text, Uint8 rgb[3]) {
    char part[4];
    size_t i, length;
    long value;
    for (i = 0; i < 3; ++i) {
        const char* comma = strchr(text, ',');
        length = comma && i < 2 ? (size_t)(comma - text) : strlen(text);
        if (length == 0 || length >= sizeof part || (i < 2 && !comma))
            return 0;
        memcpy(part, text, length);
        part[length] = 0;
        value = parse_number(part, 0, 255);
        if (value < 0)
            return 0;
        rgb[i] = (Uint8)value;
        text += length + (i < 2 ? 1 : 0);
    }
    return 1;
}

/* The 8-bit surface of one image: its pixels, its palette's display colours and the key. */
static SDL_Surface* load_frame(pixva_archive* archive, const char* name, unsigned key,
                               pixva_image* image) {
    pixva_allocator allocator;
    unsigned char rgb[PIXVA_PALETTE_BYTES];
    unsigned char* pixels = NULL;
    size_t size = 0;
    unsigned index = 0, row, i;
    SDL_Color colours[256];
    SDL_Surface* surface;
    pixva_error error;

    allocator.allocate = allocate;
    allocator.release = release;
    allocator.user = NULL;
    if ((error = pixva_archive_find(archive, name, &index)) != PIXVA_OK ||
        (error = pixva_archive_image(archive, index, image)) != PIXVA_OK ||
        (error = pixva_archive_palette(archive, image->palette, rgb, 8)) != PIXVA_OK ||
        (error = pixva_archive_pixels_alloc(archive, index, &allocator, &pixels, &size)) !=
            PIXVA_OK) {
        fprintf(stderr, "sdl_animation: %s: %s\n", name, pixva_error_text(error));
        return NULL;
    }
    if (image->width == 0 || image->height == 0) {
        fprintf(stderr, "sdl_animation: %s: the image is empty\n", name);
        free(pixels);
        return NULL;
    }
    surface = SDL_CreateRGBSurfaceWithFormat(0, (int)image->width, (int)image->height, 8,
                                             SDL_PIXELFORMAT_INDEX8);
    if (!surface) {
        fprintf(stderr, "sdl_animation: %s: %s\n", name, SDL_GetError());
        free(pixels);
        return NULL;
    }
    /* SDL rows have their own pitch; the archive's rows are width bytes. */
    for (row = 0; row < image->height; ++row)
        memcpy((Uint8*)surface->pixels + (size_t)row * (size_t)surface->pitch,
               pixels + (size_t)row * image->width, image->width);
    free(pixels);
    for (i = 0; i < 256; ++i) {
        colours[i].r = rgb[3 * i];
        colours[i].g = rgb[3 * i + 1];
        colours[i].b = rgb[3 * i + 2];
        colours[i].a = 255;
    }
    if (SDL_SetPaletteColors(surface->format->palette, colours, 0, 256) != 0 ||
        SDL_SetColorKey(surface, SDL_TRUE, key) != 0) {
        fprintf(stderr, "sdl_animation: %s: %s\n", name, SDL_GetError());
        SDL_FreeSurface(surface);
        return NULL;
    }
    return surface;
}

static stage stage_for(const frame* frames, int count) {
    stage s;
    int left = 0, right = 0, up = 0, down = 0, i;
    for (i = 0; i < count; ++i) {
        const int cx = (int)frames[i].image.centre_x, cy = (int)frames[i].image.centre_y;
        const int w = (int)frames[i].image.width, h = (int)frames[i].image.height;
        /* A hotspot outside its picture still leaves the whole picture on the stage. */
        left = SDL_max(left, cx);
        right = SDL_max(right, w - cx);
        up = SDL_max(up, cy);
        down = SDL_max(down, h - cy);
    }
    s.anchor_x = left;
    s.anchor_y = up;
    s.width = SDL_max(1, left + right);
    s.height = SDL_max(1, up + down);
    return s;
}

static int draw_frame(SDL_Surface* target, const stage* s, const frame* f, const Uint8 rgb[3]) {
    SDL_Rect at;
    at.x = s->anchor_x - (int)f->image.centre_x;
    at.y = s->anchor_y - (int)f->image.centre_y;
    at.w = (int)f->image.width;
    at.h = (int)f->image.height;
    if (SDL_FillRect(target, NULL, SDL_MapRGB(target->format, rgb[0], rgb[1], rgb[2])) != 0)
        return 0;
    return SDL_BlitSurface(f->surface, NULL, target, &at) == 0;
}

static int write_ppm(SDL_Surface* surface, const char* path) {
    FILE* out = fopen(path, "wb");
    int x, y, written;
    if (!out) {
        perror(path);
        return 0;
    }
    written = fprintf(out, "P6\n%d %d\n255\n", surface->w, surface->h) > 0;
    for (y = 0; written && y < surface->h; ++y)
        for (x = 0; written && x < surface->w; ++x) {
            Uint32 value;
            Uint8 rgb[3];
            memcpy(&value,
                   (Uint8*)surface->pixels + (size_t)y * (size_t)surface->pitch + 4u * (size_t)x,
                   sizeof value);
            SDL_GetRGB(value, surface->format, &rgb[0], &rgb[1], &rgb[2]);
            written = fwrite(rgb, 1, 3, out) == 3;
        }
    if (fclose(out) != 0 || !written) {
        fprintf(stderr, "sdl_animation: %s could not be written\n", path);
        return 0;
    }
    return 1;
}

static int snapshot(const stage* s, const frame* f, const Uint8 background[3], const char* path) {
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, s->width, s->height, 32, SDL_PIXELFORMAT_RGB888);
    int ok;
    if (!target) {
        fprintf(stderr, "sdl_animation: %s\n", SDL_GetError());
        return 0;
    }
    ok = draw_frame(target, s, f, background) && write_ppm(target, path);
    SDL_FreeSurface(target);
    return ok;
}

static int play(const stage* s, const frame* frames, int count, Uint32 delay,
                const Uint8 background[3]) {
    SDL_Window* window =
        SDL_CreateWindow("sdl_animation", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s->width,
                         s->height, SDL_WINDOW_RESIZABLE);
    int current = 0, running = 1;
    if (!window) {
        fprintf(stderr, "sdl_animation: %s\n", SDL_GetError());
        return 0;
    }
    while (running) {
        SDL_Event event;
        SDL_Surface* screen = SDL_GetWindowSurface(window);
        if (!screen || !draw_frame(screen, s, &frames[current], background) ||
            SDL_UpdateWindowSurface(window) != 0) {
            fprintf(stderr, "sdl_animation: %s\n", SDL_GetError());
            break;
        }
        current = (current + 1) % count;
        SDL_Delay(delay);
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT ||
                (event.type == SDL_KEYDOWN &&
                 (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q)))
                running = 0;
    }
    SDL_DestroyWindow(window);
    return !running;
}

static int usage(void) {
    fprintf(
        stderr,
        "usage: sdl_animation [-k INDEX] [-d MS] [-b R,G,B] [-s FRAME OUT.ppm] ARCHIVE NAME...\n");
    return 2;
}

int main(int argc, char** argv) {
    pixva_archive archive;
    pixva_error error;
    frame* frames;
    stage s;
    Uint8 background[3] = {0, 0, 0};
    long key = 0, delay = 100, shot = -1;
    const char* shot_path = NULL;
    int first = 1, count, i, ok;

    while (first < argc && argv[first][0] == '-') {
        const char* option = argv[first];
        if (strcmp(option, "-k") == 0 && first + 1 < argc)
            key = parse_number(argv[first + 1], 0, 255);
        else if (strcmp(option, "-d") == 0 && first + 1 < argc)
            delay = parse_number(argv[first + 1], 1, 10000);
        else if (strcmp(option, "-b") == 0 && first + 1 < argc) {
            if (!parse_colour(argv[first + 1], background))
                return usage();
        } else if (strcmp(option, "-s") == 0 && first + 2 < argc) {
            shot = parse_number(argv[first + 1], 0, 65535);
            shot_path = argv[first + 2];
            ++first;
        } else
            return usage();
        if (key < 0 || delay < 0 || (shot_path && shot < 0))
            return usage();
        first += 2;
    }
    count = argc - first - 1;
    if (count < 1 || (shot_path && shot >= count))
        return usage();

    error = pixva_archive_open_file(&archive, argv[first]);
    if (error != PIXVA_OK) {
        fprintf(stderr, "sdl_animation: %s: %s\n", argv[first], pixva_error_text(error));
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "sdl_animation: %s\n", SDL_GetError());
        pixva_archive_close(&archive);
        return 1;
    }
    frames = (frame*)calloc((size_t)count, sizeof *frames);
    ok = frames != NULL;
    for (i = 0; ok && i < count; ++i) {
        frames[i].surface =
            load_frame(&archive, argv[first + 1 + i], (unsigned)key, &frames[i].image);
        ok = frames[i].surface != NULL;
    }
    pixva_archive_close(&archive);
    if (ok) {
        s = stage_for(frames, count);
        ok = shot_path ? snapshot(&s, &frames[shot], background, shot_path)
                       : play(&s, frames, count, (Uint32)delay, background);
    }
    for (i = 0; frames && i < count; ++i)
        SDL_FreeSurface(frames[i].surface);
    free(frames);
    SDL_Quit();
    return ok ? 0 : 1;
}
