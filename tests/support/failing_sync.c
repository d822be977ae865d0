// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a program under test, makes one of its syncs fail with EIO:
//   PIXVA_FAIL_SYNC_FOLDER  the folder concerned (an absolute path without links)
//   PIXVA_FAIL_SYNC_KIND    "file": a sync of a file in that folder, named or not yet named;
//                           "folder": a sync of the folder itself
//   PIXVA_FAIL_SYNC_CALL    which of those syncs fails, counted from 1 (default 1)
// Every other sync is passed on. Unset, the library changes nothing.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static unsigned long matchingCalls;

/// Whether a sync of `descriptor` is the one to fail; counts the syncs it concerns.
static int failsNow(int descriptor) {
    const char* folder = getenv("PIXVA_FAIL_SYNC_FOLDER");
    const char* kind = getenv("PIXVA_FAIL_SYNC_KIND");
    if (!folder || !kind)
        return 0;
    const int wantFolder = strcmp(kind, "folder") == 0;
    struct stat st;
    if (fstat(descriptor, &st) != 0 || (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
        return 0;

    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return 0;
    path[length] = '\0';
    if (!wantFolder) {
        // A file without a name yet reads as "FOLDER/#INODE (deleted)": its folder is what counts.
        char* slash = strrchr(path, '/');
        if (!slash)
            return 0;
        *slash = '\0';
    }
    if (strcmp(path, folder) != 0)
        return 0;

    const char* call = getenv("PIXVA_FAIL_SYNC_CALL");
    const unsigned long failing = call ? strtoul(call, NULL, 10) : 1;
    return ++matchingCalls == failing;
}

typedef int (*SyncFunction)(int);

static int passOn(const char* name, int descriptor) {
    const SyncFunction next = (SyncFunction)dlsym(RTLD_NEXT, name);
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(descriptor);
}

int fsync(int descriptor) {
    if (failsNow(descriptor)) {
        errno = EIO;
        return -1;
    }
    return passOn("fsync", descriptor);
}

int fdatasync(int descriptor) {
    if (failsNow(descriptor)) {
        errno = EIO;
        return -1;
    }
    return passOn("fdatasync", descriptor);
}
