// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the reader of the terminal's answers. Split reads take the same answers and
// leave the same typing as one read; the sizes and register counts it believes stay within
// their bounds; and a graphics attributes answer, however malformed, never becomes typing.
// The first input byte picks the split point.

#include "platform/terminal/terminal_query.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <string>
#include <string_view>

using namespace pixva;
using namespace pixva::fuzz;

namespace {

bool sameReplies(const TerminalReplies& a, const TerminalReplies& b) {
    return a.answered == b.answered && a.sixel == b.sixel && a.kitty == b.kitty &&
           a.version == b.version && a.sixelWidth == b.sixelWidth &&
           a.sixelHeight == b.sixelHeight && a.sixelMostWidth == b.sixelMostWidth &&
           a.sixelMostHeight == b.sixelMostHeight && a.colourRegisters == b.colourRegisters;
}

bool sizeWithinBounds(int width, int height) {
    return (width == 0) == (height == 0) && width >= 0 && width <= kLargestSixelSide &&
           height >= 0 && height <= kLargestSixelSide;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

    ReplyReader whole;
    const std::string typed = whole.take(bytes) + whole.releaseUnfinished();
    ReplyReader parts;
    const std::string typedInParts = parts.take(bytes.substr(0, split)) +
                                     parts.take(bytes.substr(split)) + parts.releaseUnfinished();
    require(typed == typedInParts, "two reads leave the typing of one");
    require(sameReplies(whole.replies(), parts.replies()), "two reads take the answers of one");

    const TerminalReplies& replies = whole.replies();
    require(sizeWithinBounds(replies.sixelWidth, replies.sixelHeight), "the size now in bounds");
    require(sizeWithinBounds(replies.sixelMostWidth, replies.sixelMostHeight),
            "the size at most in bounds");
    require(replies.colourRegisters >= 0 && replies.colourRegisters <= kMostColourRegisters,
            "the registers in bounds");

    // The input's parameter and intermediate bytes as one graphics attributes answer.
    std::string answer = "\x1b[?";
    for (const char c : bytes)
        if (c >= 0x20 && c <= 0x3F && answer.size() < 200)
            answer.push_back(c);
    answer += "S";
    ReplyReader reader;
    require((reader.take(answer) + reader.releaseUnfinished()).empty(),
            "a graphics attributes answer is never typing");
    return 0;
}
