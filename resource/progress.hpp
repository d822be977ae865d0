// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a long operation says while it works: the stage it is in and the file it is at.

#include <cstdint>
#include <string_view>

namespace pixva {

enum class Stage : std::uint8_t {
    Sorting,       // the bitmaps' names are sorted
    Checking,      // the bitmaps are checked unsorted
    ReadingHeader, // a bitmap's header is read; the name is its file
    ReadingImages, // a bitmap's pixels are copied; the name is its file
};

class Progress {
  public:
    virtual ~Progress() = default;
    virtual void stage(Stage stage, std::string_view fileName) = 0;
};

/// For a caller that shows no progress.
class NoProgress final : public Progress {
  public:
    void stage(Stage, std::string_view) override {}
};

} // namespace pixva
