// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli header: "pixva.h" for the resource's directory, as F8 writes it, or with --modern a
// header that today's C and C++ compilers take.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/archive_check.hpp"
#include "resource/file_name_case.hpp"
#include "resource/image_block.hpp"
#include "resource/modern_c_header.hpp"
#include "resource/report.hpp"

#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {
constexpr const char* kUsage = "header RESOURCE [--modern [-o FILE] [--prefix NAME]]";
// Used when --modern is given without --prefix.
constexpr const char* kDefaultPrefix = "PIXVA";

// Collects the block header of each row from one opened archive, then makes the whole text and
// writes it to the chosen target. No output begins until all rows are read, so one unreadable
// block leaves an existing header file as it was.
int writeModernHeader(CliSession& session, const ParsedArguments& parsed) {
    OpenedArchive opened = openHeldArchive(session.archive, Access::ReadMany);
    if (opened.fault != AccessFault::None)
        return reportAccess(session, opened.fault);
    FileStream& resource = opened.file;
    // The length taken once and the headers read as the listings read them.
    BlockHeaderReader headers(resource, resource.size());
    std::vector<HeaderImage> images;
    images.reserve(session.archive.imageCount);
    for (std::uint16_t row = 0; row < session.archive.imageCount; ++row) {
        const NameRow& entry = session.archive.rows[row];
        const ImageBlock block = readableBlock(headers, entry.offset);
        if (!block.usable()) {
            std::cerr << "pixva-cli: image " << imageNameUtf8(session, row)
                      << " has no readable block; no header written\n";
            return kExitFailed;
        }
        // Appended in row order, so the list follows the order of the archive.
        images.push_back({nameText(entry.name), entry.offset, block.header});
    }
    const auto prefix = parsed.values.find("--prefix");
    const std::string text =
        modernCHeaderText(images, prefix == parsed.values.end() ? kDefaultPrefix : prefix->second);

    const auto output = parsed.values.find("-o");
    const std::string target = output == parsed.values.end() ? kCHeaderName : output->second;
    // A target of "-" means standard output. The flush brings a write error, such as a full disk,
    // to light while the exit status can still tell of it.
    if (target == "-") {
        std::cout << text;
        return std::cout.flush() ? kExitOk : kExitFailed;
    }
    // commit stands last in the chain, so it is skipped when opening or writing fails and a
    // partial text is never committed.
    ReplacingFile file(target);
    if (!file.isOpen() ||
        !file.stream().write(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) ||
        !file.commit()) {
        std::cerr << "pixva-cli: " << printable(target) << " could not be written\n";
        return kExitFailed;
    }
    return kExitOk;
}
} // namespace

// Both forms of the header share the argument checks and the loading; only the modern one takes a
// target and a prefix.
int runHeader(const Arguments& args) {
    const auto parsed = parseArguments(args, {"--modern"}, {"-o", "--prefix"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    if (parsed->positional.size() != 1)
        return usageError("header needs exactly one resource", kUsage);
    const bool modern = parsed->has("--modern");
    // Refused rather than ignored, since the classic writer takes only the archive and would drop
    // a given name or prefix without a word.
    if (!modern && !parsed->values.empty())
        return usageError("-o and --prefix belong to --modern; the classic header is always " +
                              std::string(kCHeaderName),
                          kUsage);

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    if (modern)
        return writeModernHeader(*session, *parsed);
    const HeaderFault fault = writeCHeader(session->archive);
    // A changed resource has its own report, so it is told apart before the remaining faults
    // become a failure to write.
    if (fault == HeaderFault::Changed)
        return reportChanged(*session);
    if (fault != HeaderFault::None) {
        std::cerr << "pixva-cli: " << kCHeaderName << " could not be written\n";
        return kExitFailed;
    }
    sayLine(Said::HeaderWritten);
    return kExitOk;
}

} // namespace pixva::cli
