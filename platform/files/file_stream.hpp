// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files for the engine's operations: the stdio stream, paths and permissions, and the writers
// whose files replace their targets only once complete and on the disk.

#include "platform/files/file_paths.hpp"
#include "platform/files/replacing_batch.hpp"
#include "platform/files/stdio_stream.hpp"
