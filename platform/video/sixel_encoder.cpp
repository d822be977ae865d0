// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/sixel_encoder.hpp"

#include <algorithm>
#include <unordered_map>

namespace pixva {

namespace {

constexpr std::size_t kRegisters = 256;

/// One colour's row of sixels up to its last one, run-length coded. Everything left of
/// `first` is blank.
void appendSixelRow(std::string& out, const std::uint8_t* bits, int first, int last) {
    const auto appendRun = [&out](int run, std::uint8_t sixel) {
        const char c = static_cast<char>('?' + sixel);
        if (run > 3)
            out += "!" + std::to_string(run) + c;
        else
            out.append(std::size_t(run), c);
    };
    if (first > 0)
        appendRun(first, 0);
    for (int x = first; x <= last;) {
        int run = 1;
        while (x + run <= last && bits[x + run] == bits[x])
            ++run;
        appendRun(run, bits[x]);
        x += run;
    }
}

} // namespace

std::string encodeSixel(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<std::uint32_t> colours;
    std::unordered_map<std::uint32_t, std::uint8_t> registerOf;
    std::vector<std::uint8_t> registers(std::size_t(width) * height);
    for (std::size_t i = 0; i < registers.size(); ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        const std::uint32_t colour = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        auto found = registerOf.find(colour);
        if (found == registerOf.end()) {
            if (colours.size() == kRegisters)
                return {};
            found = registerOf.emplace(colour, std::uint8_t(colours.size())).first;
            colours.push_back(colour);
        }
        registers[i] = found->second;
    }
    const auto percent = [](std::uint32_t v) { return std::to_string((v * 100 + 127) / 255); };
    std::string out = "\033P0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    for (std::size_t i = 0; i < colours.size(); ++i)
        out += "#" + std::to_string(i) + ";2;" + percent(colours[i] >> 16) + ";" +
               percent(colours[i] >> 8 & 0xFF) + ";" + percent(colours[i] & 0xFF);

    // One pass over a band sets every colour's sixels at once; a colour's row is then only
    // written and cleared between its first and last pixel. Scanning the band once per colour
    // instead costs colours times as much.
    const std::size_t rowLength = std::size_t(std::max(width, 0));
    std::vector<std::uint8_t> bits(colours.size() * rowLength, 0);
    std::vector<int> first(colours.size(), width);
    std::vector<int> last(colours.size(), -1);
    for (int top = 0; top < height; top += kSixelBand) {
        const int bandRows = std::min(kSixelBand, height - top);
        for (int row = 0; row < bandRows; ++row) {
            const std::uint8_t* line = &registers[std::size_t(top + row) * rowLength];
            const auto sixel = static_cast<std::uint8_t>(1 << row);
            for (int x = 0; x < width; ++x) {
                const std::uint8_t colour = line[x];
                bits[colour * rowLength + std::size_t(x)] |= sixel;
                first[colour] = std::min(first[colour], x);
                last[colour] = std::max(last[colour], x);
            }
        }
        for (std::size_t colour = 0; colour < colours.size(); ++colour) {
            if (last[colour] < 0)
                continue;
            std::uint8_t* row = &bits[colour * rowLength];
            out += "#" + std::to_string(colour);
            appendSixelRow(out, row, first[colour], last[colour]);
            out += "$";
            std::fill(row + first[colour], row + last[colour] + 1, std::uint8_t(0));
            first[colour] = width;
            last[colour] = -1;
        }
        out += "-";
    }
    out += "\033\\";
    return out;
}

} // namespace pixva
