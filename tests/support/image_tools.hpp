// SPDX-License-Identifier: GPL-3.0-or-later
// The image tools people make bitmaps with, driven by tests that compare against them where
// they are installed: ImageMagick's convert and Python's Pillow.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#pragma once

namespace pixva::test {

/// The full path of `program` found on PATH; nothing when it is not installed.
std::optional<std::string> findProgram(const std::string& program);

/// A Python interpreter that can import Pillow.
std::optional<std::string> pillowPython();

/// What Pillow decodes from an image file: its size, palette indices top row first, and its
/// palette as 8-bit red, green, blue (empty for a grey image).
struct PillowImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> palette;
};
/// Nothing when Pillow cannot read the file as an indexed or grey image.
std::optional<PillowImage> pillowDecode(const std::string& python, const std::string& path,
                                        const std::string& scratchDir);

/// Runs `program` ARGS in the current directory; true when it exits 0.
bool runTool(const std::string& program, const std::vector<std::string>& args,
             const std::string& scratchDir);

/// The bytes of the chunk `type` of a PNG file; empty when it has none.
std::vector<std::uint8_t> pngChunk(const std::vector<std::uint8_t>& png, const char* type);

} // namespace pixva::test
