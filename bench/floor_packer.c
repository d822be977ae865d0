// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for a packer that must read every byte of every bitmap and write it again: one
// pass, per image one open, one read, one writev and one close, and the head written last.
// With --sync the archive and its folder are synced before it ends: the floor for a packer whose
// archive must be on the disk when it says so. It checks only what it needs not to crash; the
// bench uses it on its own clean corpus.
//
//   floor_packer OUT [--hires] [--sync]   (packs the *.bmp of the current directory, by name)

#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/uio.h>
#include <unistd.h>

enum {
    kRows = 4000,
    kPalettes = 10,
    kHeadSize = 22 + kRows * 16 + kPalettes * 768,
    kBlockHeader = 26,
    kMaxRows = 768,
    kMaxFile = 4 * 1024 * 1024,
};

static unsigned char head[kHeadSize];
static unsigned char file[kMaxFile];

static void put16(unsigned char* p, unsigned v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

static void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

static uint32_t get32(const unsigned char* p) {
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int isBitmap(const struct dirent* entry) {
    const size_t n = strlen(entry->d_name);
    return n > 4 && strcasecmp(entry->d_name + n - 4, ".bmp") == 0;
}

static int byName(const struct dirent** a, const struct dirent** b) {
    return strcmp((*a)->d_name, (*b)->d_name);
}

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    int hiRes = 0, durable = 0;
    for (int k = 2; k < argc; ++k) {
        hiRes |= strcmp(argv[k], "--hires") == 0;
        durable |= strcmp(argv[k], "--sync") == 0;
    }
    struct dirent** names = NULL;
    const int count = scandir(".", &names, isBitmap, byName);
    if (count < 0)
        return 1;
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || lseek(out, kHeadSize, SEEK_SET) != kHeadSize)
        return 1;

    uint32_t offset = kHeadSize;
    int taken = 0;
    for (int i = 0; i < count && taken < kRows; ++i) {
        const int in = open(names[i]->d_name, O_RDONLY);
        if (in < 0)
            continue;
        const ssize_t got = read(in, file, sizeof file);
        close(in);
        if (got < 54 + 1024)
            continue;
        const uint32_t pixels = get32(file + 10), infoSize = get32(file + 14);
        const uint32_t width = get32(file + 18), height = get32(file + 22);
        const uint32_t limitW = hiRes ? 1024 : 320, limitH = hiRes ? 768 : 200;
        const uint32_t stride = (width + 3) & ~3u;
        if (file[28] != 8 || width == 0 || width > limitW || height > limitH ||
            pixels > (uint32_t)got || (uint64_t)stride * height > (uint64_t)got - pixels)
            continue;

        unsigned char* row = head + 22 + taken * 16;
        unsigned char block[kBlockHeader] = {0};
        put16(row, taken + 1);
        for (int k = 0; k < 8 && names[i]->d_name[k] != '.'; ++k)
            row[2 + k] = block[k] = (unsigned char)names[i]->d_name[k];
        put32(row + 12, offset);
        if (taken < kPalettes) {
            const unsigned char* table = file + 14 + infoSize;
            unsigned char* palette = head + 22 + kRows * 16 + taken * 768;
            for (int c = 0; c < 256; ++c) {
                palette[3 * c + 0] = table[4 * c + 2] >> 2;
                palette[3 * c + 1] = table[4 * c + 1] >> 2;
                palette[3 * c + 2] = table[4 * c + 0] >> 2;
            }
        }
        put32(block + 12, width * height);
        put16(block + 16, width);
        put16(block + 18, height);
        put16(block + 20, width / 2);
        put16(block + 22, height / 2);
        put16(block + 24, stride - width);

        // The block header, then the rows from the last in the file to the first.
        struct iovec parts[1 + kMaxRows];
        parts[0].iov_base = block;
        parts[0].iov_len = kBlockHeader;
        for (uint32_t r = 0; r < height; ++r) {
            parts[1 + r].iov_base = file + pixels + (height - 1 - r) * stride;
            parts[1 + r].iov_len = width;
        }
        if (writev(out, parts, (int)height + 1) != (ssize_t)(kBlockHeader + width * height))
            return 1;
        offset += kBlockHeader + width * height;
        ++taken;
    }
    for (int k = taken; k < kRows; ++k) {
        put16(head + 22 + k * 16, k + 1);
        head[22 + k * 16 + 2] = ' ';
    }
    memcpy(head, "PixelVaultMaker220", 19);
    head[19] = (unsigned char)hiRes;
    put16(head + 20, taken);
    if (pwrite(out, head, kHeadSize, 0) != kHeadSize || (durable && fsync(out) != 0) ||
        close(out) != 0)
        return 1;
    if (durable) {
        const int folder = open(".", O_RDONLY | O_DIRECTORY);
        if (folder < 0 || fsync(folder) != 0 || close(folder) != 0)
            return 1;
    }
    return 0;
}
