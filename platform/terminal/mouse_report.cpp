// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/mouse_report.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace pixva {

namespace {

constexpr std::string_view kX10Prefix = "\x1b[M";
constexpr std::string_view kSgrPrefix = "\x1b[<";
constexpr std::size_t kX10Length = 6;
// Far beyond any window; keeps the cell numbers in their 16 bits.
constexpr int kLastCell = 0x2000;

struct Report {
    int button;
    int column;
    int row;
    bool release; // SGR only: X10 tells a release as button 3, without saying which
    bool sgr;
};

/// "b;c;r" of an SGR report, each number of digits alone.
std::optional<Report> sgrReport(std::string_view params, bool release) {
    int fields[3] = {};
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= params.size()) {
        const auto end = std::min(params.find(';', start), params.size());
        const auto field = params.substr(start, end - start);
        if (count == 3 || field.empty())
            return std::nullopt;
        const auto [last, error] =
            std::from_chars(field.data(), field.data() + field.size(), fields[count]);
        if (error != std::errc{} || last != field.data() + field.size())
            return std::nullopt;
        ++count;
        start = end + 1;
    }
    if (count != 3)
        return std::nullopt;
    return Report{fields[0], fields[1], fields[2], release, true};
}

std::optional<Report> parse(std::string_view sequence) {
    if (sequence.size() == kX10Length && sequence.substr(0, kX10Prefix.size()) == kX10Prefix) {
        // Button, column and row as bytes offset by 32.
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(sequence[i]); };
        return Report{byte(3) - 32, byte(4) - 32, byte(5) - 32, false, false};
    }
    if (sequence.size() > kSgrPrefix.size() &&
        sequence.substr(0, kSgrPrefix.size()) == kSgrPrefix) {
        const char final = sequence.back();
        if (final != 'M' && final != 'm')
            return std::nullopt;
        return sgrReport(sequence.substr(3, sequence.size() - 4), final == 'm');
    }
    return std::nullopt;
}

} // namespace

std::optional<MouseState> MouseReportReader::read(std::string_view sequence) {
    const auto report = parse(sequence);
    if (!report)
        return std::nullopt;
    state_.column = static_cast<std::uint16_t>(std::clamp(report->column, 1, kLastCell));
    state_.row = static_cast<std::uint16_t>(std::clamp(report->row, 1, kLastCell));
    const bool motion = (report->button & 32) != 0;
    const bool wheel = (report->button & 64) != 0;
    const int which = report->button & 3;
    // Terminal button numbers 0 left, 1 middle, 2 right; the PC bits are 0 left, 1 right, 2 middle.
    constexpr std::uint16_t kBits[3] = {1, 4, 2};
    if (!wheel && !motion) {
        if (!report->sgr && which == 3)
            state_.buttons = 0;
        else if (which < 3 && report->release)
            state_.buttons = static_cast<std::uint16_t>(state_.buttons & ~kBits[which]);
        else if (which < 3)
            state_.buttons = static_cast<std::uint16_t>(state_.buttons | kBits[which]);
    }
    return state_;
}

} // namespace pixva
