// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/fuzz_support.hpp"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace pixva::fuzz {

namespace {
// Empty until the first enterScratchFolder call, which makes it the mark that the folder exists.
std::filesystem::path g_scratch;

// Leaves the folder before deleting it. Errors go into a variable because an exception thrown out
// of an exit handler would end the process through std::terminate.
void removeScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(g_scratch, ignored);
}
} // namespace

// Does its work once per process; later calls return at once. The process id in the name keeps
// fuzzers running side by side out of each other's files.
void enterScratchFolder() {
    if (!g_scratch.empty())
        return;
    const char* base = std::getenv("TMPDIR");
    g_scratch =
        std::filesystem::path(base ? base : "/tmp") / ("pixva-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_scratch);
    std::filesystem::current_path(g_scratch);
    std::atexit(removeScratchFolder);
}

void emptyScratchFolder() {
    for (const auto& entry : std::filesystem::directory_iterator("."))
        std::filesystem::remove_all(entry.path());
}

void writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Opened at the end, so the first position read is the file's size. A file that cannot be opened
// gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> readFile(const std::string& path) {
    // One read of the whole file: a loop over bytes would be traced for coverage byte by byte.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Low byte first: 34 12 in hex reads as 0x1234. The caller makes sure that both bytes exist.
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Each byte is widened before its shift, so a top byte of 0x80 or more never lands in the sign bit
// of an int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

} // namespace pixva::fuzz
