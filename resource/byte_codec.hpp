// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Explicit little-endian encoding of fixed file records, whatever the host's byte order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pixva {

class ByteWriter {
  public:
    explicit ByteWriter(std::span<std::uint8_t> out) : out_(out) {}
    void u8(std::uint8_t v) { out_[pos_++] = v; }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    template <std::size_t N> void bytes(const std::array<std::uint8_t, N>& v) {
        for (auto b : v)
            u8(b);
    }
    // One name for every width, so that a record's field list serves writer, reader and counter.
    void field(std::uint8_t v) { u8(v); }
    void field(std::uint16_t v) { u16(v); }
    void field(std::uint32_t v) { u32(v); }
    template <std::size_t N> void field(const std::array<std::uint8_t, N>& v) { bytes(v); }
    std::size_t position() const { return pos_; }

  private:
    std::span<std::uint8_t> out_;
    std::size_t pos_ = 0;
};

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}
    std::uint8_t u8() { return in_[pos_++]; }
    std::uint16_t u16() {
        const std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (static_cast<std::uint16_t>(u8()) << 8));
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    template <std::size_t N> void bytes(std::array<std::uint8_t, N>& v) {
        for (auto& b : v)
            b = u8();
    }
    void field(std::uint8_t& v) { v = u8(); }
    void field(std::uint16_t& v) { v = u16(); }
    void field(std::uint32_t& v) { v = u32(); }
    template <std::size_t N> void field(std::array<std::uint8_t, N>& v) { bytes(v); }
    std::size_t position() const { return pos_; }

  private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

/// Adds up the widths of a field list at compile time, to be checked against the record's size.
class ByteCounter {
  public:
    constexpr void field(std::uint8_t) { size_ += 1; }
    constexpr void field(std::uint16_t) { size_ += 2; }
    constexpr void field(std::uint32_t) { size_ += 4; }
    template <std::size_t N> constexpr void field(const std::array<std::uint8_t, N>&) {
        size_ += N;
    }
    constexpr std::size_t size() const { return size_; }

  private:
    std::size_t size_ = 0;
};

} // namespace pixva
