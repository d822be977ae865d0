// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the key decoder gives one decoding of a byte stream however the reads
// split it. The first input byte picks UTF-8 and two split points.

#include "platform/terminal/key_decoder.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <string_view>

using namespace pixva;
using namespace pixva::fuzz;

namespace {
// Feeds the same bytes to fresh decoders in three ways, as one read, cut at two offsets and one
// byte at a time, and requires equal event lists. Each decoder gets its pieces in stream order and
// is flushed at the end, so that a sequence still waiting for more bytes also ends up in the
// events compared.
std::vector<InputEvent> decode(std::string_view bytes, bool utf8, std::size_t first,
                               std::size_t second) {
    KeyDecoder decoder(utf8);
    std::vector<InputEvent> events;
    decoder.feed(bytes.substr(0, first), events);
    decoder.feed(bytes.substr(first, second - first), events);
    decoder.feed(bytes.substr(second), events);
    decoder.flush(events);
    require(!decoder.hasPending(), "nothing waits after the escape timeout");
    return events;
}

std::vector<InputEvent> decodeByteByByte(std::string_view bytes, bool utf8) {
    KeyDecoder decoder(utf8);
    std::vector<InputEvent> events;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        decoder.feed(bytes.substr(i, 1), events);
    decoder.flush(events);
    return events;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes 0 to 2 steer the run; the decoder sees what follows, which may be nothing.
    if (size < 3)
        return 0;
    const bool utf8 = data[0] & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);
    // The modulus is one more than the length, so a cut can fall behind the last byte and leave an
    // empty read: with 5 bytes, 11 % 6 gives 5.
    const std::size_t a = bytes.empty() ? 0 : data[1] % (bytes.size() + 1);
    const std::size_t b = bytes.empty() ? 0 : data[2] % (bytes.size() + 1);
    const auto whole = decode(bytes, utf8, bytes.size(), bytes.size());
    // The smaller cut goes first because decode() subtracts the two as unsigned numbers.
    require(decode(bytes, utf8, std::min(a, b), std::max(a, b)) == whole,
            "two splits decode as one read");
    require(decodeByteByByte(bytes, utf8) == whole, "byte by byte decodes as one read");
    return 0;
}
