// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for a command that lists every image of an archive: one read of the head, one
// pread of each image's 26-byte block header, and a line of text per image, buffered. It checks
// only what it needs not to crash; the bench uses it on archives it built itself.
//
//   floor_reader ARCHIVE

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

enum {
    kRows = 4000,
    kPalettes = 10,
    kHeadSize = 22 + kRows * 16 + kPalettes * 768,
    kBlockHeader = 26,
};

static unsigned char head[kHeadSize];

static unsigned get16(const unsigned char* p) {
    return p[0] | (unsigned)p[1] << 8;
}

static uint32_t get32(const unsigned char* p) {
    return get16(p) | (uint32_t)get16(p + 2) << 16;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const int in = open(argv[1], O_RDONLY);
    if (in < 0 || read(in, head, kHeadSize) != kHeadSize)
        return 1;
    const unsigned count = get16(head + 20);
    for (unsigned row = 0; row < count && row < kRows; ++row) {
        const unsigned char* entry = head + 22 + row * 16;
        unsigned char block[kBlockHeader] = {0};
        if (pread(in, block, kBlockHeader, get32(entry + 12)) != kBlockHeader)
            return 1;
        printf("%5u  %-8.8s %10u %7u %6u %6u %7u\n", row, (const char*)entry + 2,
               (unsigned)get32(entry + 12), get16(block + 10), get16(block + 16), get16(block + 18),
               (unsigned)get32(block + 12));
    }
    close(in);
    return fflush(stdout) == 0 ? 0 : 1;
}
