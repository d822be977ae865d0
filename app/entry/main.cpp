// SPDX-License-Identifier: GPL-3.0-or-later
// Entry function of the interactive program.
#include "app/program.hpp"

int main(int argc, char** argv) {
    return pixva::runProgram(argc, argv);
}
