// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The batch tool's commands: each one in its own source file, all listed in main.cpp.

#include <string>
#include <vector>

namespace pixva::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using Arguments = std::vector<std::string>;

/// Each command runs in the directory given with -C (already the current directory) and
/// returns the exit status.
/// Where a command was started, for names meant for the directory make runs in.
struct StartFolders {
    std::string given;   ///< the -C folder as given; "" without -C
    std::string started; ///< the absolute directory the tool was started in; "" if unknown
};
/// The dependency file is written, and names its files, from the directory the tool was started
/// in, where make runs.
int runBuild(const Arguments& args, const StartFolders& folders);
int runList(const Arguments& args);
int runPalette(const Arguments& args);
int runExport(const Arguments& args);
int runHeader(const Arguments& args);
int runReport(const Arguments& args);
int runShow(const Arguments& args);
int runPlay(const Arguments& args);
int runImport(const Arguments& args);
int runPaletteExport(const Arguments& args);
int runPaletteImport(const Arguments& args);
int runCatalogue(const Arguments& args);

} // namespace pixva::cli
