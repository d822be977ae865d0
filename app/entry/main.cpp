// SPDX-License-Identifier: GPL-3.0-or-later
// Entry function of the interactive program. Options are answered here, before the terminal is
// taken over and before any file is touched, so that they work in scripts and pipes as well.
#include "app/program.hpp"
#include "platform/text_console.hpp"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitUsage = 2;

constexpr const char* kUsage = "usage: pixva [--help] [--version] [--] [RESOURCE]\n";

void printHelp() {
    std::fputs(kUsage, stdout);
    std::printf("\n"
                "Packs the 256-colour bitmaps of the current directory into a sprite resource\n"
                "and lets you browse and maintain it in an %d x %d colour text screen.\n"
                "RESOURCE is loaded at start; with no or more than one name nothing is loaded.\n"
                "\n"
                "  -h, --help     print this help and exit\n"
                "      --version  print the version and exit\n"
                "      --         later words are names, even with a leading -\n"
                "\n"
                "keys: F1 help, F2 build, F3 load, F4 find, F5 palette, F6 print, F7 export,\n"
                "      F8 C header, Enter show, Space mark, Alt+X quit\n"
                "Standard input and output must be a terminal of at least %d x %d.\n"
                "See pixva(1) and PIXVA.TXT.\n",
                pixva::kScreenColumns, pixva::kScreenRows, pixva::kScreenColumns,
                pixva::kMinimumTerminalRows);
}

} // namespace

int main(int argc, char** argv) {
    // Options may stand anywhere before "--"; every other word is a name and goes on unchanged.
    std::vector<char*> arguments{argv[0]};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            arguments.push_back(argv[i]);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            printHelp();
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (a == "--version") {
            std::fputs("pixva " PIXVA_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else {
            std::fprintf(stderr, "pixva: unknown option %s\n%sTry 'pixva --help'.\n", argv[i],
                         kUsage);
            return kExitUsage;
        }
    }
    arguments.push_back(nullptr);
    return pixva::runProgram(static_cast<int>(arguments.size()) - 1, arguments.data());
}
