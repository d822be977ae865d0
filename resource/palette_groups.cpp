// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/palette_groups.hpp"

#include "resource/colour_rounding.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

namespace pixva {

namespace {
constexpr int kMaxRounds = 8;
constexpr std::size_t kMaxEntries = 2048;

/// A palette entry as a game shows it: the build keeps v / 4, the display widens it to 8 bits.
Rgb8 shownColour(const Rgb8& entry) {
    Rgb8 out{};
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>(std::lround((entry[c] / 4) * 255.0 / 63.0));
    return out;
}

/// The colour of a six-bit key as the quantiser sees it: each channel times 4.
Rgb8 colourOf(std::uint32_t key) {
    const auto widened = [key](int shift) {
        return static_cast<std::uint8_t>(((key >> shift) & 63) * 4);
    };
    return {widened(12), widened(6), widened(0)};
}

/// The grouping stops at the first picture that cannot be read again or quantised.
struct GroupingFailed {
    std::string reason;
};

/// A picture not in any group of a quantiseGroups call.
constexpr std::size_t kNoGroup = std::numeric_limits<std::size_t>::max();

double squaredDistance(const LabColour& a, const LabColour& b) {
    return (a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b);
}

/// How badly `palette` (without its transparent entry) shows the picture of `histogram`: the
/// squared distance in L*a*b* of the colours as shown, which follows the eye more closely than
/// red, green and blue do.
double errorUnder(const PictureHistogram& histogram, const std::array<Rgb8, 256>& palette,
                  std::uint8_t transparent) {
    std::array<LabColour, 256> shown{};
    for (std::size_t e = 0; e < palette.size(); ++e)
        shown[e] = labOf(shownColour(palette[e]));
    double error = 0;
    for (std::size_t k = 0; k < histogram.keys.size(); ++k) {
        // Worked out here rather than kept: 24 bytes a colour for every picture held.
        const LabColour colour = labOf(shownColour(colourOf(histogram.keys[k])));
        double best = std::numeric_limits<double>::max();
        for (std::size_t e = 0; e < palette.size() && best > 0; ++e)
            if (e != transparent)
                best = std::min(best, squaredDistance(colour, shown[e]));
        error += best * histogram.counts[k];
    }
    return error;
}

std::array<double, 3> meanColour(const PictureHistogram& histogram) {
    std::array<double, 3> sum{};
    double total = 0;
    for (std::size_t k = 0; k < histogram.keys.size(); ++k) {
        const Rgb8 colour = colourOf(histogram.keys[k]);
        for (std::size_t c = 0; c < 3; ++c)
            sum[c] += static_cast<double>(colour[c]) * histogram.counts[k];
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

/// Groups numbered from 0 in the order of their first picture, without gaps; a picture of no
/// group stays in none.
std::vector<std::size_t> renumbered(const std::vector<std::size_t>& groupOf) {
    std::map<std::size_t, std::size_t> number;
    std::vector<std::size_t> out;
    for (const std::size_t g : groupOf)
        out.push_back(g == kNoGroup ? kNoGroup : number.emplace(g, number.size()).first->second);
    return out;
}

RgbaPicture loaded(PictureSource& pictures, std::size_t p) {
    std::string error;
    std::optional<RgbaPicture> picture = pictures.load(p, error);
    if (!picture)
        throw GroupingFailed{error};
    return *picture;
}

/// A palette for each group of `groupOf` (kNoGroup: in none) from the colours of its pictures:
/// those of a whole histogram, the others counted as they are read again.
PaletteGroups quantisedGroups(PictureSource& pictures, std::span<const PictureHistogram> histograms,
                              const std::vector<std::size_t>& groupOf, std::uint8_t transparent,
                              unsigned threads) {
    PaletteGroups out;
    out.groupOf = groupOf;
    out.nearest.assign(groupOf.size(), false);
    std::size_t groups = 0;
    for (const std::size_t g : groupOf)
        if (g != kNoGroup)
            groups = std::max(groups, g + 1);
    for (std::size_t g = 0; g < groups; ++g) {
        ColourCounts counts;
        for (std::size_t p = 0; p < groupOf.size(); ++p) {
            if (groupOf[p] != g)
                continue;
            const PictureHistogram& histogram = histograms[p];
            if (histogram.whole)
                counts.add(histogram.keys, histogram.counts);
            else
                counts.add(loaded(pictures, p));
        }
        std::string error;
        std::optional<QuantisedPalette> quantised =
            quantiseColours(std::move(counts), transparent, error, threads);
        if (!quantised)
            throw GroupingFailed{error};
        out.palettes.push_back(quantised->colours());
        out.quantised.push_back(std::make_shared<const QuantisedPalette>(std::move(*quantised)));
    }
    return out;
}

std::vector<std::uint8_t> indicesUnder(const PaletteGroups& groups, std::size_t p,
                                       const RgbaPicture& picture, std::uint8_t transparent) {
    std::string error;
    std::optional<std::vector<std::uint8_t>> indices =
        indicesOf(groups, p, picture, transparent, error);
    if (!indices)
        throw GroupingFailed{error};
    return std::move(*indices);
}
} // namespace

LabColour labOf(const Rgb8& rgb) {
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> out{};
        for (std::size_t v = 0; v < out.size(); ++v) {
            const double c = static_cast<double>(v) / 255.0;
            out[v] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return out;
    }();
    const double r = linear[rgb[0]], g = linear[rgb[1]], b = linear[rgb[2]];
    const std::array<double, 3> xyz{(0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047,
                                    0.2126729 * r + 0.7151522 * g + 0.0721750 * b,
                                    (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883};
    constexpr double kEdge = 6.0 / 29.0;
    std::array<double, 3> f{};
    for (std::size_t c = 0; c < 3; ++c)
        f[c] = xyz[c] > kEdge * kEdge * kEdge ? std::cbrt(xyz[c])
                                              : xyz[c] / (3 * kEdge * kEdge) + 4.0 / 29.0;
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

double deltaE2000(const LabColour& x, const LabColour& y) {
    constexpr double kPow25To7 = 6103515625.0; // 25^7
    const auto degrees = [](double angle) { return angle * 180.0 / std::numbers::pi; };
    const auto radians = [](double angle) { return angle * std::numbers::pi / 180.0; };
    const double cm = (std::hypot(x.a, x.b) + std::hypot(y.a, y.b)) / 2;
    const double cm7 = std::pow(cm, 7);
    const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + kPow25To7)));
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double c1 = std::hypot(a1, x.b), c2 = std::hypot(a2, y.b);
    const auto hue = [&](double b, double a) {
        const double h = std::fmod(degrees(std::atan2(b, a)), 360.0);
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
    const bool grey = c1 * c2 == 0;
    double dh = h2 - h1;
    dh = dh > 180 ? dh - 360 : dh < -180 ? dh + 360 : dh;
    if (grey)
        dh = 0;
    const double dL = y.l - x.l, dC = c2 - c1;
    const double dH = 2 * std::sqrt(c1 * c2) * std::sin(radians(dh / 2));
    const double lm = (x.l + y.l) / 2, cpm = (c1 + c2) / 2;
    double hm = std::abs(h1 - h2) > 180 ? (h1 + h2 + 360) / 2 : (h1 + h2) / 2;
    if (grey)
        hm = h1 + h2;
    const double t = 1 - 0.17 * std::cos(radians(hm - 30)) + 0.24 * std::cos(radians(2 * hm)) +
                     0.32 * std::cos(radians(3 * hm + 6)) - 0.20 * std::cos(radians(4 * hm - 63));
    const double sl = 1 + 0.015 * (lm - 50) * (lm - 50) / std::sqrt(20 + (lm - 50) * (lm - 50));
    const double sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
    const double cpm7 = std::pow(cpm, 7);
    const double rt = -2 * std::sqrt(cpm7 / (cpm7 + kPow25To7)) *
                      std::sin(radians(60 * std::exp(-((hm - 275) / 25) * ((hm - 275) / 25))));
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    return std::sqrt(std::max(0.0, l * l + c * c + h * h + rt * c * h));
}

double shownDifference(const RgbaPicture& picture, const std::array<Rgb8, 256>& palette,
                       const std::vector<std::uint8_t>& indices) {
    std::array<LabColour, 256> shown{};
    for (std::size_t e = 0; e < palette.size(); ++e)
        shown[e] = labOf(shownColour(palette[e]));
    std::map<std::uint32_t, double> known; // colour << 8 | index
    double sum = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t* p = &picture.rgba[4 * i];
        if (p[3] == 0)
            continue;
        const std::uint32_t key = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                  std::uint32_t{p[2]} << 8 | indices[i];
        auto found = known.find(key);
        if (found == known.end())
            found =
                known.emplace(key, deltaE2000(labOf({p[0], p[1], p[2]}), shown[indices[i]])).first;
        sum += found->second;
    }
    return sum;
}

PictureHistogram histogramOf(const RgbaPicture& picture) {
    // The six-bit colours as the quantiser counts them; only the kMaxEntries most frequent are
    // kept, enough to tell which palette shows the picture best, in bounded memory.
    std::vector<std::uint32_t> counts(ColourCounts::kColours, 0);
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = &picture.rgba[4 * i];
        if (p[3] != 0)
            ++counts[ColourCounts::keyOf(p)];
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> used; // count, key
    for (std::uint32_t key = 0; key < ColourCounts::kColours; ++key)
        if (counts[key] != 0)
            used.push_back({counts[key], key});
    std::vector<std::uint32_t>().swap(counts);
    PictureHistogram out;
    if (used.size() > kMaxEntries) {
        std::nth_element(used.begin(), used.begin() + kMaxEntries, used.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        used.resize(kMaxEntries);
        out.whole = false;
    }
    out.keys.reserve(used.size());
    out.counts.reserve(used.size());
    for (const auto& [count, key] : used) {
        out.keys.push_back(key);
        out.counts.push_back(count);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> indicesOf(const PaletteGroups& groups, std::size_t p,
                                                   const RgbaPicture& picture,
                                                   std::uint8_t transparent, std::string& error) {
    const std::size_t g = groups.groupOf[p];
    if (groups.nearest[p])
        return remapToPalette(picture, groups.palettes[g], transparent);
    return groups.quantised[g]->indicesOf(picture, error);
}

std::optional<PaletteGroups> quantiseGroups(PictureSource& pictures,
                                            std::span<const PictureHistogram> histograms,
                                            const std::vector<std::size_t>& groupOf,
                                            std::uint8_t transparent, std::string& error,
                                            unsigned threads) {
    try {
        return quantisedGroups(pictures, histograms, groupOf, transparent, threads);
    } catch (const GroupingFailed& failed) {
        error = failed.reason;
        return std::nullopt;
    }
}

namespace {
PaletteGroups chosenGroups(PictureSource& pictures, std::span<const PictureHistogram> histograms,
                           std::size_t maxGroups, std::uint8_t transparent, unsigned threads) {
    const std::size_t count = pictures.size();
    std::vector<std::size_t> groupOf(count, 0);
    const auto quantise = [&](const std::vector<std::size_t>& groups) {
        return quantisedGroups(pictures, histograms, groups, transparent, threads);
    };
    const auto totalError = [&](PaletteGroups& groups) {
        groups.error = 0;
        for (std::size_t p = 0; p < count; ++p)
            groups.error +=
                errorUnder(histograms[p], groups.palettes[groups.groupOf[p]], transparent);
    };
    // How picture p is shown under its palette in `groups`, read again for it.
    const auto shownUnder = [&](const PaletteGroups& groups, std::size_t p) {
        const RgbaPicture picture = loaded(pictures, p);
        return shownDifference(picture, groups.palettes[groups.groupOf[p]],
                               indicesUnder(groups, p, picture, transparent));
    };
    PaletteGroups shared = quantise(groupOf);
    totalError(shared);
    std::vector<double> sharedError(count);
    for (std::size_t p = 0; p < count; ++p)
        sharedError[p] = shownUnder(shared, p);
    const auto worseThanShared = [&](const PaletteGroups& groups, std::size_t p) {
        return shownUnder(groups, p) > sharedError[p];
    };

    // No picture may be shown worse than under one palette for all. Such a picture takes that
    // palette as it is, with the indices it gave it; the other groups are quantised again with
    // the pictures they keep, until none of theirs is worse.
    const auto noneWorseThanShared = [&](PaletteGroups chosen) -> PaletteGroups {
        std::vector<bool> onShared(count, false);
        bool anyWorse = false;
        for (std::size_t p = 0; p < count; ++p)
            if (worseThanShared(chosen, p)) {
                onShared[p] = true;
                anyWorse = true;
            }
        if (!anyWorse)
            return chosen;
        std::vector<std::size_t> freeGroupOf = chosen.groupOf;
        if (chosen.palettes.size() >= maxGroups) {
            // Room for the shared palette: the group is given up whose pictures lose least when
            // each moves to the best of the other palettes, the shared one among them.
            std::vector<std::array<Rgb8, 256>> candidates = chosen.palettes;
            candidates.push_back(shared.palettes[0]);
            const std::size_t sharedCandidate = candidates.size() - 1;
            std::vector<std::vector<double>> under(count);
            for (std::size_t p = 0; p < count; ++p)
                if (!onShared[p])
                    for (const auto& palette : candidates)
                        under[p].push_back(errorUnder(histograms[p], palette, transparent));
            const auto bestOther = [&](std::size_t p, std::size_t without) {
                std::size_t best = sharedCandidate;
                for (std::size_t g = 0; g < candidates.size(); ++g)
                    if (g != without && under[p][g] < under[p][best])
                        best = g;
                return best;
            };
            std::size_t dropped = 0;
            double leastLoss = std::numeric_limits<double>::max();
            for (std::size_t g = 0; g < chosen.palettes.size(); ++g) {
                double loss = 0;
                for (std::size_t p = 0; p < count; ++p)
                    if (!onShared[p] && chosen.groupOf[p] == g)
                        loss += under[p][bestOther(p, g)] - under[p][g];
                if (loss < leastLoss) {
                    leastLoss = loss;
                    dropped = g;
                }
            }
            for (std::size_t p = 0; p < count; ++p) {
                if (onShared[p] || chosen.groupOf[p] != dropped)
                    continue;
                const std::size_t to = bestOther(p, dropped);
                if (to == sharedCandidate)
                    onShared[p] = true;
                else
                    freeGroupOf[p] = to;
            }
        }
        for (;;) {
            std::vector<std::size_t> keptGroupOf(count, kNoGroup);
            for (std::size_t p = 0; p < count; ++p)
                if (!onShared[p])
                    keptGroupOf[p] = freeGroupOf[p];
            PaletteGroups out = quantise(renumbered(keptGroupOf));
            out.palettes.push_back(shared.palettes[0]);
            out.quantised.push_back(shared.quantised[0]);
            bool moved = false;
            for (std::size_t p = 0; p < count; ++p) {
                if (onShared[p]) {
                    out.groupOf[p] = out.palettes.size() - 1;
                } else if (worseThanShared(out, p)) {
                    onShared[p] = true;
                    moved = true;
                }
            }
            if (!moved) {
                totalError(out);
                return out;
            }
        }
    };

    // Last, each picture to the palette that shows it best as it stands: no palette changes, so
    // no picture is shown worse than before.
    const auto eachToItsBest = [&](PaletteGroups groups) {
        for (std::size_t p = 0; p < count; ++p) {
            // Only palettes that show its histogram better are tried on all its pixels.
            const double own =
                errorUnder(histograms[p], groups.palettes[groups.groupOf[p]], transparent);
            const RgbaPicture picture = loaded(pictures, p);
            double best = shownDifference(picture, groups.palettes[groups.groupOf[p]],
                                          indicesUnder(groups, p, picture, transparent));
            for (std::size_t g = 0; g < groups.palettes.size() && best > 0; ++g) {
                if (g == groups.groupOf[p] ||
                    errorUnder(histograms[p], groups.palettes[g], transparent) >= own)
                    continue;
                const double e =
                    shownDifference(picture, groups.palettes[g],
                                    remapToPalette(picture, groups.palettes[g], transparent));
                if (e < best) {
                    best = e;
                    groups.groupOf[p] = g;
                    groups.nearest[p] = true;
                }
            }
        }
        // Palettes no picture took any more are dropped.
        const std::vector<std::size_t> numbered = renumbered(groups.groupOf);
        std::vector<std::array<Rgb8, 256>> palettes;
        std::vector<std::shared_ptr<const QuantisedPalette>> quantised;
        for (std::size_t p = 0; p < count; ++p)
            if (numbered[p] == palettes.size()) {
                palettes.push_back(groups.palettes[groups.groupOf[p]]);
                quantised.push_back(groups.quantised[groups.groupOf[p]]);
            }
        groups.groupOf = numbered;
        groups.palettes = std::move(palettes);
        groups.quantised = std::move(quantised);
        totalError(groups);
        return groups;
    };

    if (count <= maxGroups) {
        for (std::size_t p = 0; p < count; ++p)
            groupOf[p] = p;
        PaletteGroups own = quantise(groupOf);
        totalError(own);
        return eachToItsBest(noneWorseThanShared(std::move(own)));
    }
    // Each picture to the palette that shows it best, the palettes quantised again, as long as
    // the error over all pictures falls.
    const auto refine = [&](PaletteGroups current, int rounds) {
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
            PaletteGroups next = quantise(renumbered(moved));
            totalError(next);
            // Re-quantising after a move can lose more than the move won.
            if (next.error >= current.error)
                break;
            current = std::move(next);
        }
        return current;
    };

    // Start one: seeds far apart by mean colour (the picture of most colours first, then each
    // time the one farthest from all seeds chosen), every picture with its nearest seed.
    std::vector<std::array<double, 3>> means;
    for (const PictureHistogram& histogram : histograms)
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
    PaletteGroups seeded = quantise(renumbered(bySeed));
    totalError(seeded);
    seeded = refine(std::move(seeded), kMaxRounds);

    // Start two: one palette for all, then one group more at a time: the picture shown worst starts
    // it, and the pictures move to it that it shows better.
    PaletteGroups current = shared;
    while (current.palettes.size() < maxGroups) {
        std::size_t worst = 0;
        double worstError = -1;
        std::vector<std::size_t> members(current.palettes.size(), 0);
        for (std::size_t p = 0; p < count; ++p)
            ++members[current.groupOf[p]];
        for (std::size_t p = 0; p < count; ++p) {
            const double e =
                errorUnder(histograms[p], current.palettes[current.groupOf[p]], transparent);
            if (members[current.groupOf[p]] > 1 && e > worstError) {
                worst = p;
                worstError = e;
            }
        }
        if (worstError <= 0)
            break; // every picture shown exactly
        std::vector<std::size_t> split = current.groupOf;
        split[worst] = current.palettes.size();
        PaletteGroups grown = quantise(renumbered(split));
        totalError(grown);
        current = refine(std::move(grown), 3);
    }
    current = refine(std::move(current), kMaxRounds);
    // The better of the two.
    PaletteGroups chosen = seeded.error < current.error ? std::move(seeded) : std::move(current);
    return eachToItsBest(noneWorseThanShared(std::move(chosen)));
}
} // namespace

std::optional<PaletteGroups> choosePaletteGroups(PictureSource& pictures,
                                                 std::span<const PictureHistogram> histograms,
                                                 std::size_t maxGroups, std::uint8_t transparent,
                                                 std::string& error, unsigned threads) {
    try {
        return chosenGroups(pictures, histograms, maxGroups, transparent, threads);
    } catch (const GroupingFailed& failed) {
        error = failed.reason;
        return std::nullopt;
    }
}

} // namespace pixva
