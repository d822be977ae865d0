// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The batch tool's composition root: the engine's objects, built in the program's order.

#include "app/app_state.hpp"
#include "platform/directory_search.hpp"
#include "platform/printer.hpp"
#include "resource/bitmap_list.hpp"
#include "resource/feedback.hpp"
#include "resource/resource_store.hpp"

#include <memory>
#include <optional>
#include <string>

namespace pixva::cli {

/// Messages on stderr: progress (codes 4, 5, 18, 19) only when stderr is a terminal, every other
/// message always; beeps and pauses do nothing.
class StderrFeedback final : public Feedback {
  public:
    StderrFeedback();
    void showMessage(MessageCode code, std::string_view text) override;
    void beep(std::uint16_t, std::uint16_t) override {}
    void pause(std::uint16_t) override {}
    /// Progress lines are overwritten in place; this ends the last one.
    void finishProgress();
    /// The code of the last message shown, progress or not.
    std::optional<MessageCode> lastMessage;

  private:
    bool terminal_ = false;
    bool progressShown_ = false;
    unsigned progressCount_ = 0;
};

/// UTF-8 text from outside (a name, a file name, an argument) as the tool prints it: control
/// bytes, DEL and the C1 controls as "?", so no byte of it can steer the terminal.
std::string printable(std::string_view utf8);

/// The German text of a message code as one UTF-8 line, "%s" replaced by `text` (CP437),
/// whose control bytes become "?".
std::string messageText(MessageCode code, std::string_view text = {});

struct CliSession {
    CliSession();

    /// Loads `resource` as F3 does; on failure prints the text of message code 3 on stderr.
    bool load(const std::string& resource);
    /// The directory row of an image, by name compared as the search does (letters a-z folded).
    std::optional<std::uint16_t> findImage(const std::string& cp437Name) const;

    DirectorySearch search;
    BitmapList bitmaps;
    AppState state;
    StderrFeedback feedback;
    std::unique_ptr<Printer> printer;
    ResourceStore store;
};

} // namespace pixva::cli
