// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_session.hpp"

#include "app/directory_list.hpp"
#include "platform/cp437.hpp"
#include "ui/message_texts.hpp"

#include <iostream>
#include <unistd.h>

namespace pixva::cli {

namespace {
bool isProgress(MessageCode code) {
    return code == MessageCode::ReadingHeader || code == MessageCode::ReadingImages ||
           code == MessageCode::Sorting || code == MessageCode::Checking;
}
} // namespace

std::string printable(std::string_view utf8) {
    std::string out = withoutControlBytes(utf8);
    // U+0080 to U+009F in UTF-8: C2 80 to C2 9F, which a terminal may take as C1 controls.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        const auto lead = static_cast<unsigned char>(out[i]);
        const auto next = static_cast<unsigned char>(out[i + 1]);
        if (lead == 0xC2 && next >= 0x80 && next <= 0x9F)
            out.replace(i, 2, "?");
    }
    return out;
}

std::string messageText(MessageCode code, std::string_view text) {
    std::string line;
    for (const MessageLine& m : messageLines(code)) {
        std::string part(m.text);
        const auto at = part.find("%s");
        if (at != std::string::npos)
            part.replace(at, 2, withoutControlBytes(text));
        // Lines that continue a sentence are joined with one blank.
        std::size_t start = part.find_first_not_of(' ');
        std::size_t end = part.find_last_not_of(' ');
        if (start == std::string::npos)
            continue;
        if (!line.empty())
            line.push_back(' ');
        line += part.substr(start, end - start + 1);
    }
    return cp437ToUtf8(line);
}

StderrFeedback::StderrFeedback() : terminal_(isatty(STDERR_FILENO) == 1) {}

void StderrFeedback::showMessage(MessageCode code, std::string_view text) {
    lastMessage = code;
    if (isProgress(code)) {
        if (!terminal_)
            return;
        ++progressCount_;
        std::cerr << "\r\033[K[" << progressCount_ << "] " << messageText(code, text) << std::flush;
        progressShown_ = true;
        return;
    }
    finishProgress();
    // One line, one write: an export of thousands of images says as many lines.
    std::cerr << messageText(code, text) + "\n";
}

void StderrFeedback::finishProgress() {
    if (progressShown_)
        std::cerr << "\n";
    progressShown_ = false;
}

CliSession::CliSession()
    : bitmaps(search), printer(makeConfiguredPrinter()),
      store(storeFor(state, bitmaps, feedback, *printer)) {
    state.clearDirectory(store.imageHeader);
}

bool CliSession::load(const std::string& resource) {
    state.clearDirectory(store.imageHeader);
    // The interactive program's 79-character limit is its prompt's; here any path works.
    state.resourceName = resource;
    state.imageCount = store.loadResource(resource);
    if (state.imageCount == 0) {
        state.resourceName.clear();
        feedback.showMessage(MessageCode::NotLoaded, {});
        return false;
    }
    return true;
}

std::optional<std::uint16_t> CliSession::findImage(const std::string& cp437Name) const {
    for (std::size_t row = 0; row < state.imageCount && row < kDirectoryRows; ++row) {
        if (namesEqualFolded(nameText(state.nameTable[row].name), cp437Name))
            return static_cast<std::uint16_t>(row);
    }
    return std::nullopt;
}

} // namespace pixva::cli
