// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of the main loop and the keys that raise them; the key codes are named in
// platform/pc_keys.hpp.

#include "platform/pc_keys.hpp"
#include "ui/menu_table.hpp" // CommandCode
