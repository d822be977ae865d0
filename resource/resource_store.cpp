// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/resource_store.hpp"

#include "platform/files/file_stream.hpp"

namespace pixva {

namespace {
constexpr std::uint32_t kLowResWidth = 320;
constexpr std::uint32_t kLowResHeight = 200;
constexpr std::uint32_t kHiResWidth = 1024;
constexpr std::uint32_t kHiResHeight = 768;
} // namespace

// The log is not deleted here: the composition roots decide when a run starts (deleteErrorLog).
ResourceStore::ResourceStore(Options& options, NameTable& names, const MarkSet& marks,
                             BitmapList& bitmaps, Feedback& feedback, Printer& printer)
    : maxWidth_(kLowResWidth), maxHeight_(kLowResHeight), options_(options), names_(names),
      marks_(marks), bitmaps_(bitmaps), feedback_(feedback), printer_(printer) {}

void ResourceStore::deleteErrorLog() {
    removeFile(kErrorLogName);
}

void ResourceStore::applySizeLimits() {
    const bool hiRes = options_.hiRes == 1;
    maxWidth_ = hiRes ? kHiResWidth : kLowResWidth;
    maxHeight_ = hiRes ? kHiResHeight : kLowResHeight;
}

} // namespace pixva
