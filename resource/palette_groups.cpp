// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/palette_groups.hpp"

#include <algorithm>
#include <limits>
#include <map>

namespace pixva {

namespace {
constexpr int kMaxRounds = 8;
constexpr std::size_t kMaxEntries = 2048;

/// The opaque colours of a picture with their counts.
struct Histogram {
    std::vector<Rgb8> colours;
    std::vector<std::uint32_t> counts;
};

/// The opaque colours of a picture at five bits a channel (each bucket by its centre), the
/// kMaxEntries most frequent: enough to tell which palette shows it best, in bounded memory.
Histogram histogramOf(const RgbaPicture& picture) {
    constexpr std::size_t kBuckets = std::size_t{1} << 15;
    std::vector<std::uint32_t> counts(kBuckets, 0);
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = &picture.rgba[4 * i];
        if (p[3] != 0)
            ++counts[(std::size_t{p[0]} >> 3) << 10 | (std::size_t{p[1]} >> 3) << 5 | (p[2] >> 3)];
    }
    std::vector<std::pair<std::uint32_t, std::size_t>> used; // count, bucket
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket)
        if (counts[bucket] != 0)
            used.push_back({counts[bucket], bucket});
    if (used.size() > kMaxEntries) {
        std::nth_element(used.begin(), used.begin() + kMaxEntries, used.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        used.resize(kMaxEntries);
    }
    Histogram out;
    const auto centre = [](std::size_t bucket, int shift) {
        return static_cast<std::uint8_t>(((bucket >> shift) & 31) * 8 + 4);
    };
    for (const auto& [count, bucket] : used) {
        out.colours.push_back({centre(bucket, 10), centre(bucket, 5), centre(bucket, 0)});
        out.counts.push_back(count);
    }
    return out;
}

long squaredDistance(const Rgb8& a, const Rgb8& b) {
    long sum = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        const long d = long{a[c]} - long{b[c]};
        sum += d * d;
    }
    return sum;
}

/// How badly `palette` (without its transparent entry) shows the picture of `histogram`.
double errorUnder(const Histogram& histogram, const std::array<Rgb8, 256>& palette,
                  std::uint8_t transparent) {
    double error = 0;
    for (std::size_t k = 0; k < histogram.colours.size(); ++k) {
        long best = std::numeric_limits<long>::max();
        for (std::size_t e = 0; e < palette.size() && best > 0; ++e)
            if (e != transparent)
                best = std::min(best, squaredDistance(histogram.colours[k], palette[e]));
        error += static_cast<double>(best) * histogram.counts[k];
    }
    return error;
}

std::array<double, 3> meanColour(const Histogram& histogram) {
    std::array<double, 3> sum{};
    double total = 0;
    for (std::size_t k = 0; k < histogram.colours.size(); ++k) {
        for (std::size_t c = 0; c < 3; ++c)
            sum[c] += static_cast<double>(histogram.colours[k][c]) * histogram.counts[k];
        total += histogram.counts[k];
    }
    for (double& v : sum)
        v = total > 0 ? v / total : 0;
    return sum;
}

double meanDistance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    double sum = 0;
    for (std::size_t c = 0; c < 3; ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

/// Groups numbered from 0 in the order of their first picture, without gaps.
std::vector<std::size_t> renumbered(const std::vector<std::size_t>& groupOf) {
    std::map<std::size_t, std::size_t> number;
    std::vector<std::size_t> out;
    for (const std::size_t g : groupOf)
        out.push_back(number.emplace(g, number.size()).first->second);
    return out;
}
} // namespace

std::optional<PaletteGroups> quantiseGroups(std::span<const RgbaPicture> pictures,
                                            const std::vector<std::size_t>& groupOf,
                                            std::uint8_t transparent, std::string& error,
                                            unsigned threads) {
    PaletteGroups out;
    out.groupOf = groupOf;
    out.indices.resize(pictures.size());
    const std::size_t groups =
        groupOf.empty() ? 0 : *std::max_element(groupOf.begin(), groupOf.end()) + 1;
    for (std::size_t g = 0; g < groups; ++g) {
        std::vector<RgbaPicture> members;
        std::vector<std::size_t> which;
        for (std::size_t p = 0; p < pictures.size(); ++p)
            if (groupOf[p] == g) {
                members.push_back(pictures[p]);
                which.push_back(p);
            }
        const auto quantised = quantisePictures(members, transparent, error, threads);
        if (!quantised)
            return std::nullopt;
        out.palettes.push_back(quantised->palette);
        for (std::size_t k = 0; k < which.size(); ++k)
            out.indices[which[k]] = quantised->indices[k];
    }
    return out;
}

std::optional<PaletteGroups> choosePaletteGroups(std::span<const RgbaPicture> pictures,
                                                 std::size_t maxGroups, std::uint8_t transparent,
                                                 std::string& error, unsigned threads) {
    const std::size_t count = pictures.size();
    std::vector<std::size_t> groupOf(count, 0);
    if (count <= maxGroups) {
        for (std::size_t p = 0; p < count; ++p)
            groupOf[p] = p;
        return quantiseGroups(pictures, groupOf, transparent, error, threads);
    }
    std::vector<Histogram> histograms;
    for (const RgbaPicture& picture : pictures) {
        histograms.push_back(histogramOf(picture));
    }
    const auto totalError = [&](PaletteGroups& groups) {
        groups.error = 0;
        for (std::size_t p = 0; p < count; ++p)
            groups.error +=
                errorUnder(histograms[p], groups.palettes[groups.groupOf[p]], transparent);
    };
    // Each picture to the palette that shows it best, the palettes quantised again, as long as
    // the error over all pictures falls.
    const auto refine = [&](PaletteGroups current, int rounds) -> std::optional<PaletteGroups> {
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::size_t> moved = current.groupOf;
            for (std::size_t p = 0; p < count; ++p) {
                double best = std::numeric_limits<double>::max();
                for (std::size_t g = 0; g < current.palettes.size(); ++g) {
                    const double e = errorUnder(histograms[p], current.palettes[g], transparent);
                    if (e < best) {
                        best = e;
                        moved[p] = g;
                    }
                }
            }
            if (moved == current.groupOf)
                break;
            std::optional<PaletteGroups> next =
                quantiseGroups(pictures, renumbered(moved), transparent, error, threads);
            if (!next)
                return std::nullopt;
            totalError(*next);
            // Re-quantising after a move can lose more than the move won.
            if (next->error >= current.error)
                break;
            current = std::move(*next);
        }
        return current;
    };

    // Start one: seeds far apart by mean colour (the picture of most colours first, then each
    // time the one farthest from all seeds chosen), every picture with its nearest seed.
    std::vector<std::array<double, 3>> means;
    for (const Histogram& histogram : histograms)
        means.push_back(meanColour(histogram));
    std::vector<std::size_t> seeds{0};
    for (std::size_t p = 1; p < count; ++p)
        if (histograms[p].counts.size() > histograms[seeds[0]].counts.size())
            seeds[0] = p;
    std::vector<double> nearestSeed(count, std::numeric_limits<double>::max());
    while (seeds.size() < maxGroups) {
        std::size_t farthest = 0;
        for (std::size_t p = 0; p < count; ++p) {
            nearestSeed[p] = std::min(nearestSeed[p], meanDistance(means[p], means[seeds.back()]));
            if (nearestSeed[p] > nearestSeed[farthest])
                farthest = p;
        }
        seeds.push_back(farthest);
    }
    std::vector<std::size_t> bySeed(count, 0);
    for (std::size_t p = 0; p < count; ++p)
        for (std::size_t s = 1; s < seeds.size(); ++s)
            if (meanDistance(means[p], means[seeds[s]]) <
                meanDistance(means[p], means[seeds[bySeed[p]]]))
                bySeed[p] = s;
    std::optional<PaletteGroups> seeded =
        quantiseGroups(pictures, renumbered(bySeed), transparent, error, threads);
    if (!seeded)
        return std::nullopt;
    totalError(*seeded);
    seeded = refine(std::move(*seeded), kMaxRounds);
    if (!seeded)
        return std::nullopt;

    // Start two: one palette for all, then one group more at a time: the picture shown worst starts
    // it, and the pictures move to it that it shows better.
    std::optional<PaletteGroups> current =
        quantiseGroups(pictures, groupOf, transparent, error, threads);
    if (!current)
        return std::nullopt;
    totalError(*current);
    while (current->palettes.size() < maxGroups) {
        std::size_t worst = 0;
        double worstError = -1;
        std::vector<std::size_t> members(current->palettes.size(), 0);
        for (std::size_t p = 0; p < count; ++p)
            ++members[current->groupOf[p]];
        for (std::size_t p = 0; p < count; ++p) {
            const double e =
                errorUnder(histograms[p], current->palettes[current->groupOf[p]], transparent);
            if (members[current->groupOf[p]] > 1 && e > worstError) {
                worst = p;
                worstError = e;
            }
        }
        if (worstError <= 0)
            break; // every picture shown exactly
        std::vector<std::size_t> split = current->groupOf;
        split[worst] = current->palettes.size();
        std::optional<PaletteGroups> grown =
            quantiseGroups(pictures, renumbered(split), transparent, error, threads);
        if (!grown)
            return std::nullopt;
        totalError(*grown);
        std::optional<PaletteGroups> refined = refine(std::move(*grown), 3);
        if (!refined)
            return std::nullopt;
        current = std::move(refined);
    }
    current = refine(std::move(*current), kMaxRounds);
    // The better of the two.
    if (current && seeded->error < current->error)
        return seeded;
    return current;
}

} // namespace pixva
