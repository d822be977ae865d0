// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the libFuzzer targets share: the engine composed with silent collaborators, a scratch
// folder that is the current directory, and checks that stop the run with a reason.

#include "platform/directory_search.hpp"
#include "platform/printer.hpp"
#include "resource/archive.hpp"
#include "resource/bitmap_list.hpp"
#include "resource/directory.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace pixva::fuzz {

/// A broken property: reported and turned into a crash that libFuzzer keeps as a finding.
inline void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

class NullPrinter final : public Printer {
  public:
    bool ready() override { return true; }
    bool print(std::string_view) override { return true; }
};

struct Engine {
    /// Loads `path` as F3 does; the image count, 0 when it does not load.
    std::uint16_t load(const std::string& path) {
        LoadReport loaded = loadArchive(path);
        if (loaded.fault != LoadFault::None)
            return 0;
        options.hiRes = loaded.archive.hiRes;
        archive = std::move(loaded.archive);
        return archive.imageCount;
    }
    DirectorySearch search;
    BitmapList bitmaps{search};
    Options options;
    Archive archive;
    NullPrinter printer;
};

/// Makes a fresh folder of this process the current directory, emptied before every input.
void enterScratchFolder();
/// Removes every file of the current directory.
void emptyScratchFolder();

void writeFile(const std::string& path, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> readFile(const std::string& path);

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at);
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at);

} // namespace pixva::fuzz
