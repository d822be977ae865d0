// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turning true-colour pictures into 256-colour ones: one palette of six bits per channel for a
// set of pictures, or the nearest colours of a palette given.

#include "resource/indexed_png.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixva {

/// One picture to quantise: width x height red, green, blue, alpha pixels, top row first.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

struct QuantisedPictures {
    /// Every colour a multiple of 4, so the resource's six bits hold it unchanged; the entry
    /// `transparent` is black and taken by no opaque pixel.
    std::array<Rgb8, 256> palette{};
    std::vector<std::vector<std::uint8_t>> indices; // one per picture, width x height
};

/// The pixels of pictures that are not fully transparent, counted per colour at the resource's
/// six bits (the nearest value of each channel): all a palette is made from. A table of 2^18
/// counts, whatever the number of pictures or pixels.
class ColourCounts {
  public:
    static constexpr std::size_t kColours = std::size_t{1} << 18;
    /// A colour's place in the table: red << 12 | green << 6 | blue, six bits each.
    static std::uint32_t keyOf(const std::uint8_t* rgb);

    ColourCounts();
    /// The pixels of one picture.
    void add(const RgbaPicture& picture);
    /// The pixels of the parts of one picture, such as the frames cut from it.
    void add(std::span<const RgbaPicture> parts);
    /// One picture's colours, counted already: `counts[k]` pixels of the colour `keys[k]`.
    void add(std::span<const std::uint32_t> keys, std::span<const std::uint32_t> counts);
    std::uint32_t count(std::uint32_t key) const { return counts_[key]; }
    std::size_t distinct() const { return distinct_; }
    /// The most colours one of the pictures added holds.
    std::size_t mostOfOnePicture() const { return mostOfOnePicture_; }

  private:
    void add(std::uint32_t key, std::uint32_t count);

    std::vector<std::uint32_t> counts_;
    std::size_t distinct_ = 0;
    std::size_t mostOfOnePicture_ = 0;
};

/// A palette made for counted colours, and the pictures of those colours mapped to it one at a
/// time, so that no picture needs to be kept until the palette is known.
class QuantisedPalette {
  public:
    /// Every colour a multiple of 4, so the resource's six bits hold it unchanged; the entry
    /// `transparent` is black and taken by no opaque pixel.
    const std::array<Rgb8, 256>& colours() const { return colours_; }
    /// Each pixel of `picture` as its index, fully transparent ones as `transparent`. Nothing,
    /// and the quantiser's complaint in `error`, when it fails.
    std::optional<std::vector<std::uint8_t>> indicesOf(const RgbaPicture& picture,
                                                       std::string& error) const;

    struct Quantiser; // the quantiser's result, for the pictures of more colours than 255

  private:
    friend std::optional<QuantisedPalette> quantiseColours(ColourCounts, std::uint8_t, std::string&,
                                                           unsigned);
    std::array<Rgb8, 256> colours_{};
    std::uint8_t transparent_ = 0;
    /// Few colours: each keeps its place exactly, the index of each key.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> exact_;
    std::shared_ptr<Quantiser> quantiser_;
};

/// A palette for `counts`: up to 255 colours, chosen by the quantiser when there are more, and
/// the entry `transparent` kept for fully transparent pixels. The quantiser's memory grows with
/// the colours it is given: pictures that together hold more than 65536 colours, and more than
/// the most colourful of them alone, are given it in cells of 2 x 2 x 2 six-bit colours, each
/// as the mean of its pixels. Nothing, and the quantiser's
/// complaint in `error`, when it fails. The quantiser computes with `threads` worker threads
/// (0: as its runtime chooses).
std::optional<QuantisedPalette> quantiseColours(ColourCounts counts, std::uint8_t transparent,
                                                std::string& error, unsigned threads = 0);

/// One palette for all `pictures`, held together as the frames of one picture are, so that none
/// of their colours is merged: up to 255 colours for the pixels that are not fully
/// transparent, chosen by the quantiser; fully transparent pixels get `transparent`. Nothing,
/// and the quantiser's complaint in `error`, when it fails. The quantiser computes with
/// `threads` worker threads (0: as its runtime chooses).
std::optional<QuantisedPictures> quantisePictures(std::span<const RgbaPicture> pictures,
                                                  std::uint8_t transparent, std::string& error,
                                                  unsigned threads = 0);

/// Each pixel as the index of the nearest colour of `palette` (squared distance, the lowest
/// index among equals), never `transparent`; fully transparent pixels get `transparent`.
std::vector<std::uint8_t> remapToPalette(const RgbaPicture& picture,
                                         std::span<const Rgb8, 256> palette,
                                         std::uint8_t transparent);

} // namespace pixva
