/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The archive reader compiled once as C99, as a game compiles it. */
#define PIXVA_ARCHIVE_IMPLEMENTATION
#include "pixva_archive.h"
