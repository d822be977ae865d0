// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.hpp"

#include "cli/cli_texts.hpp"
#include "cli/command.hpp"

#include <iostream>

namespace pixva::cli {

// Sorts a command's words in a single pass into flags, option values and positionals, judged
// against the two sets the caller passes in. The first bad word ends the pass with a message and
// no partial result; usageError lets a command reject what parsed well but does not fit it.
std::optional<ParsedArguments> parseArguments(const std::vector<std::string>& args,
                                              const std::set<std::string>& flags,
                                              const std::set<std::string>& valueOptions) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            // A later "--" is then a positional too.
            optionsEnded = true; // everything after it is a name, "-X" too
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-' && a != "-") {
            if (flags.count(a)) {
                parsed.flags.insert(a);
            } else if (valueOptions.count(a)) {
                if (i + 1 >= args.size()) {
                    std::cerr << "pixva-cli: option " << printable(a) << " needs a value\n";
                    return std::nullopt;
                }
                // The next word is taken whatever it looks like: "--deps --json" stores "--json"
                // as the value. A repeated option keeps its last value.
                parsed.values[a] = args[++i];
            } else {
                std::cerr << "pixva-cli: unknown option " << printable(a) << "\n";
                return std::nullopt;
            }
        } else {
            parsed.positional.push_back(a);
        }
    }
    return parsed;
}

std::optional<std::uint8_t> byteNumber(const std::string& text) {
    // The length check keeps std::stoi from throwing on a huge number; "007" gives 7, while "256"
    // passes here and fails the range check below.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

int usageError(const std::string& message, const std::string& usage) {
    std::cerr << "pixva-cli: " << message << "\nusage: pixva-cli [-C DIR] " << usage << "\n";
    return kExitUsage;
}

} // namespace pixva::cli
