// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli: the resource engine's operations for scripts and Makefiles.

#include "cli/cli_texts.hpp"
#include "cli/command.hpp"
#include "platform/files/file_stream.hpp"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// Runs one command of the tool, chosen by name from a table that also supplies the help texts.
// main reads the options before the command name, looks the name up, answers a request for that
// command's help, changes to the -C folder if one was given, and calls the entry's function with
// the remaining arguments. What that function returns becomes the exit status. The folder change
// comes before the call, so relative paths in the arguments are resolved from the new folder.
struct CommandEntry {
    const char* name;
    const char* usage;
    // Null in an entry that sets runFrom; main looks at runFrom first, so one of the two must be
    // set.
    int (*run)(const pixva::cli::Arguments&);
    /// Instead of run for a command that also needs the -C folder as it was given.
    int (*runFrom)(const pixva::cli::Arguments&, const pixva::cli::StartFolders&) = nullptr;
};

// printHelp lists the entries in this order. An entry with three values leaves runFrom null and is
// called through run.
constexpr CommandEntry kCommands[] = {
    {"build",
     "build RESOURCE [--hires] [--no-log] [--no-sort] [--match-palettes] [--strict] [--json] "
     "[--deps FILE] [--watch]",
     nullptr, pixva::cli::runBuild},
    {"list", "list RESOURCE [--json]", pixva::cli::runList},
    {"palette", "palette RESOURCE NUMBER NAME... [--copy]", pixva::cli::runPalette},
    {"palette-export", "palette-export RESOURCE SLOT FILE.gpl|FILE.pal|FILE.png",
     pixva::cli::runPaletteExport},
    {"palette-import", "palette-import RESOURCE SLOT FILE", pixva::cli::runPaletteImport},
    {"export",
     "export RESOURCE [NAME...] [-o DIR] [--png [--transparent INDEX]] [--gif GROUP [--fps N]] "
     "[--force|--no-clobber]\n"
     "      writes NAME.bmp (NAME.png with --png) into the current directory or DIR; a\n"
     "      different file of that name, the bitmap the image came from too, is kept\n"
     "      unless --force replaces it; --gif writes the animation group GROUP of the\n"
     "      manifest as GROUP.gif, N frames a second (default 8, at most 50)",
     pixva::cli::runExport},
    {"catalogue",
     "catalogue RESOURCE -o DIR [--title TEXT]\n"
     "      writes DIR/index.html, a page of every image, palette and animation,\n"
     "      and one PNG per image",
     pixva::cli::runCatalogue},
    {"header", "header RESOURCE [--modern [-o FILE] [--prefix NAME]]", pixva::cli::runHeader},
    {"report", "report RESOURCE [NAME...] [--print]", pixva::cli::runReport},
    {"show", "show RESOURCE NAME [--png FILE [--transparent INDEX]]", pixva::cli::runShow},
    {"play", "play RESOURCE GROUP [--fps N]", pixva::cli::runPlay},
    {"import",
     "import [--palette FILE|RESOURCE:SLOT|--shared|--palettes N|--group-by-folder]\n"
     "      [--transparent INDEX] [--alpha-threshold N] [--matte RRGGBB] [--hotspot X,Y|PLACE]\n"
     "      [--slice WxH|--frames N] [--json] [--jobs N] [-o DIR] [--force] IMAGE...",
     pixva::cli::runImport},
};

// The caller picks the stream: stdout when help was asked for, stderr when it follows a usage
// error.
void printHelp(std::ostream& out) {
    out << "usage: pixva-cli [-C DIR] COMMAND ARGS...\n\n"
           "Builds and maintains sprite resources from the 256-colour bitmaps of a directory.\n"
           "-C DIR works in DIR instead of the current directory.\n\ncommands:\n";
    for (const auto& c : kCommands)
        out << "  " << c.usage << "\n";
    out << "\nCOMMAND --help (or -h) prints the usage of that command.\n"
           "  -h, --help     print this help and exit\n"
           "      --version  print the version and exit\n"
           "\nexit status: 0 done, 1 the operation failed, 2 bad usage\n"
           "See pixva-cli(1).\n";
}

} // namespace

int main(int argc, char** argv) {
    using namespace pixva::cli;
    // An oversize write fails like a full disk instead of ending the tool without a word.
    pixva::ignoreFileSizeSignal();
    int i = 1;
    std::string directory;
    // Only options before the command name are read here; the first argument that is not one ends
    // the loop, and what follows the name belongs to the command.
    while (i < argc) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            printHelp(std::cout);
            return kExitOk;
        }
        if (a == "--version") {
            std::cout << "pixva-cli " << PIXVA_VERSION << "\n";
            return kExitOk;
        }
        if (a == "-C") {
            if (i + 1 >= argc) {
                std::cerr << "pixva-cli: -C needs a directory\n";
                return kExitUsage;
            }
            // A repeated -C replaces the one before it: "-C a -C b" works in b, not in a/b.
            directory = argv[i + 1];
            i += 2;
            continue;
        }
        // A lone "-" is not taken as an option; it goes on to the lookup as a command name.
        if (a.size() > 1 && a[0] == '-') {
            std::cerr << "pixva-cli: unknown option " << printable(a) << "\n";
            printHelp(std::cerr);
            return kExitUsage;
        }
        break;
    }
    if (i >= argc) {
        printHelp(std::cerr);
        return kExitUsage;
    }
    const std::string name = argv[i];
    for (const auto& c : kCommands) {
        if (name != c.name)
            continue;
        Arguments args(argv + i + 1, argv + argc);
        // Help is looked for before the folder changes and the command runs, so it is printed even
        // if the -C folder does not exist.
        for (const auto& a : args) {
            if (a == "--")
                break; // a name after it may be "--help"
            if (a == "--help" || a == "-h") {
                std::cout << "usage: pixva-cli [-C DIR] " << c.usage << "\n";
                return kExitOk;
            }
        }
        // Only -C moves away from where names on the command line may be meant.
        pixva::cli::StartFolders folders{directory, {}};
        // The starting folder has to be read before chdir, after which current_path would give the
        // new one. If it cannot be read, folders.started stays empty and the command still runs.
        if (!directory.empty()) {
            std::error_code unknown;
            const auto started = std::filesystem::current_path(unknown);
            if (!unknown)
                folders.started = started.string();
        }
        if (!directory.empty() && chdir(directory.c_str()) != 0) {
            std::cerr << "pixva-cli: cannot change to " << printable(directory) << ": "
                      << std::strerror(errno) << "\n";
            return kExitFailed;
        }
        // runFrom wins when it is set, as for build, which gets the folders as well as the
        // arguments.
        return c.runFrom ? c.runFrom(args, folders) : c.run(args);
    }
    // Reached only when no table entry has exactly this name; abbreviations are not matched.
    std::cerr << "pixva-cli: unknown command " << printable(name) << "\n";
    printHelp(std::cerr);
    return kExitUsage;
}
