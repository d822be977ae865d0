// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kitty images placed by text: an image sent with a virtual placement shows wherever the
// terminal meets its placeholder character, each cell naming its row and column of the image
// by two combining marks and the image by the foreground colour. A multiplexer that knows
// nothing of images keeps and redraws such cells as any other text.

#include <cstdint>
#include <string>

namespace pixva {

/// Rows and columns of an image the placeholders can address.
int kittyPlaceholderLimit();

/// The mark that numbers row or column `index` (from 0), UTF-8; empty past the limit.
std::string kittyPlaceholderMark(int index);

/// The virtual placement of image `imageId` over `columns` x `rows` cells. The image is to be
/// exactly these cells' pixels, so that the terminal does not resample it.
std::string kittyVirtualPlacement(std::uint8_t imageId, int columns, int rows);

/// The placeholder cells of image `imageId` (1 to 255, a colour of the 256-colour palette),
/// `columns` x `rows` of them, the first at `row`, `column` of the screen (from 0). Each row
/// starts with its own cursor move and every cell names its row and column, so that none
/// depends on what the terminal drew before. Empty past the limit or for id 0.
std::string kittyPlaceholderCells(std::uint8_t imageId, int row, int column, int rows, int columns);

} // namespace pixva
