// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/image_tools.hpp"

#include "tests/support/cli_run.hpp"
#include "tests/support/temp_dir.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace pixva::test {

namespace {
// Looks up external programs and runs them for tests, then turns their results into plain bytes.
// pillowPython settles on an interpreter that can import Pillow, and its path is meant for
// pillowDecode, which runs this script through it and parses the single line it prints. The script
// exits with 3 for image modes other than P and L, and pillowDecode turns a nonzero exit into an
// empty result. pngChunk works on bytes already in memory and starts no program.
constexpr const char* kDecodeScript = R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
if im.mode not in ("P", "L"):
    sys.exit(3)
pal = im.getpalette() if im.mode == "P" else None
print(im.width, im.height, im.tobytes().hex(), bytes(pal or []).hex() or "-")
)";

// Takes two digits at a time, so "0aff" gives 10 and 255; a lone last digit is left out.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}
} // namespace

std::optional<std::string> findProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH stands for the current directory.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

bool runTool(const std::string& program, const std::vector<std::string>& args,
             const std::string& scratchDir) {
    return runProgram(program, args, scratchDir).status == 0;
}

std::optional<std::string> pillowPython() {
    // The system's interpreter first: another one on PATH may lack the system's packages.
    std::vector<std::string> candidates{"/usr/bin/python3"};
    if (const auto onPath = findProgram("python3"))
        candidates.push_back(*onPath);
    const TempDir scratch;
    for (const std::string& python : candidates) {
        if (access(python.c_str(), X_OK) == 0 &&
            runTool(python, {"-c", "import PIL.Image"}, scratch.path()))
            return python;
    }
    return std::nullopt;
}

std::optional<PillowImage> pillowDecode(const std::string& python, const std::string& path,
                                        const std::string& scratchDir) {
    const CliRun run = runProgram(python, {"-c", kDecodeScript, path}, scratchDir);
    if (run.status != 0)
        return std::nullopt;
    std::istringstream in(run.out);
    PillowImage image;
    std::string indices, palette;
    // The fields come in the order the script prints them. It writes "-" for a missing palette
    // because an empty fourth field would make this read fail.
    if (!(in >> image.width >> image.height >> indices >> palette))
        return std::nullopt;
    image.indices = fromHex(indices);
    if (palette != "-")
        image.palette = fromHex(palette);
    return image;
}

/// The bytes of the chunk `type` of a PNG file; empty when it has none.
std::vector<std::uint8_t> pngChunk(const std::vector<std::uint8_t>& png, const char* type) {
    // Chunks start after the 8-byte signature. Each takes 12 bytes besides its data: 4 of length,
    // 4 of type and 4 of checksum.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // The length is big-endian: bytes 0, 0, 1, 44 make 300.
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                   (std::size_t{png[at + 2]} << 8) | png[at + 3];
        if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4)))
            return {png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length)};
        // A first chunk at 8 with 13 data bytes puts the next one at 33.
        at += 12 + length;
    }
    return {};
}

} // namespace pixva::test
