// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/sixel_encoder.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace pixva {

namespace {

std::uint32_t colourAt(const std::vector<std::uint8_t>& rgba, std::size_t pixel) {
    const std::uint8_t* p = &rgba[pixel * 4];
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

void appendNumber(std::string& out, int n) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length > 0)
        out.push_back(digits[--length]);
}

void appendRun(std::string& out, int run, std::uint8_t sixel) {
    const char c = static_cast<char>('?' + sixel);
    if (run > 3) {
        out.push_back('!');
        appendNumber(out, run);
        out.push_back(c);
    } else {
        out.append(std::size_t(run), c);
    }
}

int digits(int n) {
    int count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

/// Bytes of `run` equal sixels.
int runCost(int run) {
    return run > 3 ? 2 + digits(run) : run;
}

/// Columns [first, last] of a band that one colour's row covers, with the bytes of its sixels.
struct Segment {
    int first = 0;
    int last = 0;
    std::uint16_t colour = 0;
    int bytes = 0;
};

/// The passes over a band: segments of any colours that do not share a column, left to right.
/// Each pass's last column and colour side by side, as every segment compares them all.
struct Passes {
    std::vector<int> end; // the last column written
    std::vector<int> colour;
    std::vector<std::string> text;
    std::size_t used = 0;
};

/// The band's segments, sorted by their first column, in passes: each goes where it adds the
/// fewest bytes, a pass that has ended before it (a colour change unless the pass has its
/// colour, and the blanks up to it) or a new one. Returns the bytes; writes them to `out`
/// unless it is null.
int packBand(const std::vector<Segment>& segments, const std::vector<std::uint8_t>& bits,
             std::size_t rowLength, Passes& passes, std::string* out) {
    passes.used = 0;
    int bytes = 0;
    for (const Segment& segment : segments) {
        const int change = 1 + digits(segment.colour);
        std::size_t chosen = passes.used;
        int cheapest = 1 + change + runCost(segment.first); // a new pass
        const int* end = passes.end.data();
        const int* colour = passes.colour.data();
        for (std::size_t i = 0; i < passes.used; ++i) {
            if (end[i] >= segment.first)
                continue;
            const int cost =
                (colour[i] == segment.colour ? 0 : change) + runCost(segment.first - end[i] - 1);
            if (cost <= cheapest) {
                cheapest = cost;
                chosen = i;
            }
        }
        if (chosen == passes.used) {
            if (passes.used == passes.end.size()) {
                passes.end.push_back(-1);
                passes.colour.push_back(-1);
                passes.text.emplace_back();
            }
            ++passes.used;
            passes.end[chosen] = -1;
            passes.colour[chosen] = -1;
            passes.text[chosen].clear();
        }
        bytes += cheapest + segment.bytes;
        if (out != nullptr) {
            std::string& text = passes.text[chosen];
            if (passes.colour[chosen] != segment.colour) {
                text.push_back('#');
                appendNumber(text, segment.colour);
            }
            if (segment.first > passes.end[chosen] + 1)
                appendRun(text, segment.first - passes.end[chosen] - 1, 0);
            const std::uint8_t* row = &bits[segment.colour * rowLength];
            for (int x = segment.first; x <= segment.last;) {
                int run = 1;
                while (x + run <= segment.last && row[x + run] == row[x])
                    ++run;
                appendRun(text, run, row[x]);
                x += run;
            }
        }
        passes.colour[chosen] = segment.colour;
        passes.end[chosen] = segment.last;
    }
    if (out != nullptr)
        for (std::size_t i = 0; i < passes.used; ++i) {
            if (i > 0)
                out->push_back('$');
            *out += passes.text[i];
        }
    return bytes;
}

// A colour's runs closer than this are tried as one segment, blanks and all: where colours
// are scattered, a colour change costs more than a few blanks. The shortest band is kept.
constexpr int kJoinGaps[] = {1, 4, 16, std::numeric_limits<int>::max()};

/// Scratch space of the band encoder, kept from band to band.
struct BandScratch {
    std::vector<Segment> segments;
    Passes passes;
    std::vector<int> open; // each colour's segment being joined, -1 for none
};

/// `runs`, sorted by first column, joined across gaps below `join` within each colour.
void joinRuns(const std::vector<Segment>& runs, int join, BandScratch& scratch) {
    scratch.segments.clear();
    for (const Segment& run : runs)
        scratch.open[run.colour] = -1;
    for (const Segment& run : runs) {
        int& open = scratch.open[run.colour];
        if (open >= 0) {
            Segment& segment = scratch.segments[std::size_t(open)];
            const int gap = run.first - segment.last - 1;
            if (gap < join) {
                segment.bytes += runCost(gap) + run.bytes;
                segment.last = run.last;
                continue;
            }
        }
        open = int(scratch.segments.size());
        scratch.segments.push_back(run);
    }
}

/// The band's shortest encoding among the joins of kJoinGaps; `runs` are every colour's
/// maximal runs of sixels, by first column and then by register.
void appendBand(std::string& out, const std::vector<Segment>& runs,
                const std::vector<std::uint8_t>& bits, std::size_t rowLength,
                BandScratch& scratch) {
    int bestJoin = kJoinGaps[0];
    int bestBytes = std::numeric_limits<int>::max();
    for (const int join : kJoinGaps) {
        joinRuns(runs, join, scratch);
        const int bytes = packBand(scratch.segments, bits, rowLength, scratch.passes, nullptr);
        if (bytes < bestBytes) {
            bestBytes = bytes;
            bestJoin = join;
        }
    }
    joinRuns(runs, bestJoin, scratch);
    packBand(scratch.segments, bits, rowLength, scratch.passes, &out);
    out.push_back('-');
}

} // namespace

std::string encodeSixel(const std::vector<std::uint8_t>& rgba, int width, int height,
                        int registers) {
    const std::size_t most = std::size_t(std::clamp(registers, 0, kMostSixelRegisters));
    std::vector<std::uint32_t> colours;
    std::unordered_map<std::uint32_t, std::uint16_t> registerOf;
    std::vector<std::uint16_t> registerAt(std::size_t(std::max(width, 0)) *
                                          std::size_t(std::max(height, 0)));
    for (std::size_t i = 0; i < registerAt.size(); ++i) {
        const std::uint32_t colour = colourAt(rgba, i);
        auto found = registerOf.find(colour);
        if (found == registerOf.end()) {
            if (colours.size() == most)
                return {};
            found = registerOf.emplace(colour, std::uint16_t(colours.size())).first;
            colours.push_back(colour);
        }
        registerAt[i] = found->second;
    }
    const auto percent = [](std::uint32_t v) { return std::to_string((v * 100 + 127) / 255); };
    std::string out = "\033P0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    for (std::size_t i = 0; i < colours.size(); ++i)
        out += "#" + std::to_string(i) + ";2;" + percent(colours[i] >> 16) + ";" +
               percent(colours[i] >> 8 & 0xFF) + ";" + percent(colours[i] & 0xFF);

    // One scan of a band sets every colour's sixels at once; a colour's row is then only read
    // and cleared between its first and last pixel.
    const std::size_t rowLength = std::size_t(std::max(width, 0));
    std::vector<std::uint8_t> bits(colours.size() * rowLength, 0);
    std::vector<int> first(colours.size(), width);
    std::vector<int> last(colours.size(), -1);
    std::vector<std::uint16_t> present;
    std::vector<Segment> runs;
    BandScratch scratch;
    scratch.open.assign(colours.size(), -1);
    for (int top = 0; top < height; top += kSixelBand) {
        const int bandRows = std::min(kSixelBand, height - top);
        for (int row = 0; row < bandRows; ++row) {
            const std::uint16_t* line = &registerAt[std::size_t(top + row) * rowLength];
            const auto sixel = static_cast<std::uint8_t>(1 << row);
            for (int x = 0; x < width; ++x) {
                const std::uint16_t colour = line[x];
                bits[colour * rowLength + std::size_t(x)] |= sixel;
                if (last[colour] < 0)
                    present.push_back(colour);
                first[colour] = std::min(first[colour], x);
                last[colour] = std::max(last[colour], x);
            }
        }
        // The runs in column order: at each column the colours of its pixels whose run starts
        // there, by register.
        runs.clear();
        for (int x = 0; x < width; ++x) {
            std::uint16_t starting[kSixelBand];
            int count = 0;
            for (int row = 0; row < bandRows; ++row) {
                const std::uint16_t colour = registerAt[std::size_t(top + row) * rowLength + x];
                if (x > 0 && bits[colour * rowLength + std::size_t(x - 1)] != 0)
                    continue;
                // Kept in order of register, without repeats.
                int at = count;
                while (at > 0 && starting[at - 1] > colour)
                    --at;
                if (at > 0 && starting[at - 1] == colour)
                    continue;
                for (int i = count; i > at; --i)
                    starting[i] = starting[i - 1];
                starting[at] = colour;
                ++count;
            }
            for (int i = 0; i < count; ++i) {
                const std::uint8_t* row = &bits[starting[i] * rowLength];
                Segment segment{x, x, starting[i], 0};
                for (int at = x; at < width && row[at] != 0;) {
                    int run = 1;
                    while (at + run < width && row[at + run] == row[at])
                        ++run;
                    segment.bytes += runCost(run);
                    at += run;
                    segment.last = at - 1;
                }
                runs.push_back(segment);
            }
        }
        appendBand(out, runs, bits, rowLength, scratch);
        for (const std::uint16_t colour : present) {
            std::uint8_t* row = &bits[colour * rowLength];
            std::fill(row + first[colour], row + last[colour] + 1, std::uint8_t(0));
            first[colour] = width;
            last[colour] = -1;
        }
        present.clear();
    }
    out += "\033\\";
    return out;
}

namespace {

/// The image's colours and how often each occurs; false where there are more than `most`.
bool countColours(const std::vector<std::uint8_t>& rgba, std::size_t most,
                  std::vector<std::uint32_t>& colours, std::vector<std::size_t>& counts,
                  std::unordered_map<std::uint32_t, std::size_t>& indexOf) {
    colours.clear();
    counts.clear();
    indexOf.clear();
    for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
        const auto [found, added] = indexOf.emplace(colourAt(rgba, i), colours.size());
        if (added) {
            if (colours.size() == most)
                return false;
            colours.push_back(found->first);
            counts.push_back(0);
        }
        ++counts[found->second];
    }
    return true;
}

} // namespace

void mergeColours(std::vector<std::uint8_t>& rgba, int most) {
    std::vector<std::uint32_t> colours;
    std::vector<std::size_t> counts;
    std::unordered_map<std::uint32_t, std::size_t> indexOf;
    // Too many colours to compare pairwise: the low bits of every channel go first, one more
    // each time, each value the middle of the ones it stands for.
    for (int bits = 1; !countColours(rgba, kMostMergedColours, colours, counts, indexOf); ++bits)
        for (std::size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3)
                rgba[i] = std::uint8_t((rgba[i] >> bits << bits) | (1 << (bits - 1)));
    const std::size_t pixels = rgba.size() / 4;
    const std::size_t wanted = std::size_t(std::max(most, 1));
    if (colours.size() <= wanted)
        return;

    const auto distance = [&colours](std::size_t a, std::size_t b) {
        const auto channel = [&](int shift) {
            const long d = long(colours[a] >> shift & 0xFF) - long(colours[b] >> shift & 0xFF);
            return d * d;
        };
        return channel(16) + channel(8) + channel(0);
    };
    // Each colour's nearest living colour, found again only when that one is merged away.
    const std::size_t n = colours.size();
    std::vector<std::size_t> target(n);
    std::vector<bool> alive(n, true);
    std::vector<std::size_t> nearest(n, 0);
    std::vector<long> nearestDistance(n, std::numeric_limits<long>::max());
    const auto findNearest = [&](std::size_t a) {
        nearestDistance[a] = std::numeric_limits<long>::max();
        for (std::size_t b = 0; b < n; ++b)
            if (b != a && alive[b] && distance(a, b) < nearestDistance[a]) {
                nearestDistance[a] = distance(a, b);
                nearest[a] = b;
            }
    };
    for (std::size_t a = 0; a < n; ++a) {
        target[a] = a;
        findNearest(a);
    }
    for (std::size_t left = n; left > wanted; --left) {
        std::size_t a = n;
        for (std::size_t i = 0; i < n; ++i)
            if (alive[i] && (a == n || nearestDistance[i] < nearestDistance[a]))
                a = i;
        std::size_t b = nearest[a];
        if (counts[a] > counts[b] || (counts[a] == counts[b] && a < b))
            std::swap(a, b); // a, the rarer, goes
        alive[a] = false;
        counts[b] += counts[a];
        for (std::size_t i = 0; i < n; ++i)
            if (target[i] == a)
                target[i] = b;
        for (std::size_t i = 0; i < n; ++i)
            if (alive[i] && nearest[i] == a)
                findNearest(i);
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t colour = colours[target[indexOf[colourAt(rgba, i)]]];
        rgba[i * 4] = std::uint8_t(colour >> 16);
        rgba[i * 4 + 1] = std::uint8_t(colour >> 8);
        rgba[i * 4 + 2] = std::uint8_t(colour);
    }
}

} // namespace pixva
