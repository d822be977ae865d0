// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_query.hpp"

#include "platform/terminal/multiplexer.hpp"
#include "platform/write_all.hpp"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace pixva {

namespace {

constexpr char kEsc = '\x1b';
// A one-pixel image queried, not stored (a=q): only a terminal with the protocol answers.
constexpr const char* kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// The same with U=1: past tmux kitty's images show only through placeholders.
constexpr const char* kKittyPlaceholderQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24,U=1;AAAA\x1b\\";
constexpr const char* kVersionQuery = "\x1b[>0q";
constexpr const char* kDeviceAttributesQuery = "\x1b[c";
// Past tmux the device attributes come back to tmux, which keeps them: the status report,
// which every terminal answers after all that was asked before it, ends a query there.
constexpr const char* kStatusQuery = "\x1b[5n";
constexpr const char* kStatusAnswer = "\x1b[0n";
// XTSMGRAPHICS: the sixel image size now (window and limit), the size at most, the number of
// colour registers. The two sizes are told apart by their order.
constexpr const char* kSixelGeometryQuery = "\x1b[?2;1;0S";
constexpr const char* kSixelMostGeometryQuery = "\x1b[?2;4;0S";
constexpr const char* kColourRegistersQuery = "\x1b[?1;1;0S";
// Fields of an XTSMGRAPHICS answer have at most this many digits.
constexpr std::size_t kLongestField = 5;
// Longer answers are no answers to these queries; their rest is dropped.
constexpr std::size_t kLongestAnswer = 512;

using Clock = std::chrono::steady_clock;

bool isFinalByte(char c) {
    return c >= 0x40 && c <= 0x7E;
}

/// The fields of `text`, numbers of 1 to kLongestField digits between semicolons; empty when
/// any field is empty, too long or not a number.
std::vector<int> numberFields(std::string_view text) {
    std::vector<int> fields;
    for (;;) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view field = text.substr(0, end);
        if (field.empty() || field.size() > kLongestField)
            return {};
        int value = 0;
        for (const char c : field) {
            if (c < '0' || c > '9')
                return {};
            value = value * 10 + (c - '0');
        }
        fields.push_back(value);
        if (end == text.size())
            return fields;
        text.remove_prefix(end + 1);
    }
}

} // namespace

bool insideMultiplexer(std::string_view term, std::string_view tmux, std::string_view sty) {
    return !tmux.empty() || !sty.empty() || term.starts_with("screen") || term.starts_with("tmux");
}

std::string terminalQuery(bool multiplexer) {
    if (multiplexer)
        return kDeviceAttributesQuery;
    return std::string(kKittyQuery) + kVersionQuery + kSixelGeometryQuery +
           kSixelMostGeometryQuery + kColourRegistersQuery + kDeviceAttributesQuery;
}

std::string terminalQueryPastTmux() {
    return std::string(kKittyPlaceholderQuery) + kDeviceAttributesQuery + kStatusQuery;
}

std::string colourRegisterRequest() {
    return "\x1b[?1;3;" + std::to_string(kWantedColourRegisters) + "S" + kDeviceAttributesQuery;
}

void ReplyReader::endString() {
    // ESC _ G ... ; OK ESC \  and  ESC P > | text ESC \ ; the string without its ESC \ here.
    if (sequence_.starts_with("\x1b_G")) {
        const std::size_t semicolon = sequence_.find(';');
        if (semicolon != std::string::npos && sequence_.compare(semicolon + 1, 2, "OK") == 0)
            replies_.kitty = true;
    } else if (sequence_.starts_with("\x1bP>|")) {
        replies_.version = sequence_.substr(4);
    }
    sequence_.clear();
    state_ = State::Text;
}

void ReplyReader::takeGraphicsAttributes() {
    // ESC [ ? item ; status ; values S. Item 1 is the colour registers, item 2 the geometry;
    // status 0 is success. A failure, or anything else, says nothing.
    const std::vector<int> fields =
        numberFields(std::string_view(sequence_).substr(3, sequence_.size() - 4));
    if (fields.size() < 2)
        return;
    if (fields[0] == 2) {
        // Every geometry answer counts for the order, a failed one too.
        const bool first = geometryAnswers_++ == 0;
        if (fields.size() != 4 || fields[1] != 0 || fields[2] < 1 ||
            fields[2] > kLargestSixelSide || fields[3] < 1 || fields[3] > kLargestSixelSide)
            return;
        (first ? replies_.sixelWidth : replies_.sixelMostWidth) = fields[2];
        (first ? replies_.sixelHeight : replies_.sixelMostHeight) = fields[3];
    } else if (fields[0] == 1 && fields.size() == 3 && fields[1] == 0 && fields[2] >= 1 &&
               fields[2] <= kMostColourRegisters) {
        replies_.colourRegisters = fields[2];
    }
}

void ReplyReader::endControl(std::string& out) {
    // ESC [ ? 6 2 ; 4 c: primary device attributes; ESC [ ? ... S: graphics attributes, read
    // or not. Every other sequence is a key.
    if (sequence_.starts_with("\x1b[?") && sequence_.back() == 'S') {
        takeGraphicsAttributes();
    } else if (sequence_.starts_with("\x1b[?") && sequence_.back() == 'c') {
        replies_.answered = true;
        ++attributesSeen_;
        std::size_t i = 3;
        while (i < sequence_.size()) {
            std::size_t end = i;
            while (end < sequence_.size() && sequence_[end] >= '0' && sequence_[end] <= '9')
                ++end;
            if (sequence_.compare(i, end - i, "4") == 0)
                replies_.sixel = true;
            i = end + 1;
        }
    } else if (sequence_ == kStatusAnswer) {
        ++statusSeen_;
    } else {
        out += sequence_;
    }
    sequence_.clear();
    state_ = State::Text;
}

std::string ReplyReader::take(std::string_view input) {
    std::string out;
    for (const char c : input) {
        switch (state_) {
        case State::Text:
            if (c == kEsc) {
                sequence_.assign(1, c);
                state_ = State::Escape;
            } else {
                out.push_back(c);
            }
            break;
        case State::Escape:
            sequence_.push_back(c);
            if (c == '[') {
                state_ = State::Control;
            } else if (c == '_' || c == 'P') {
                state_ = State::StringStart;
            } else if (c == kEsc) {
                out.push_back(kEsc); // the first ESC was a key of its own
                sequence_.assign(1, c);
            } else {
                out += sequence_;
                sequence_.clear();
                state_ = State::Text;
            }
            break;
        case State::Control:
            sequence_.push_back(c);
            if (isFinalByte(c) && sequence_.size() > 2)
                endControl(out);
            else if (sequence_.size() > kLongestAnswer) {
                out += sequence_;
                sequence_.clear();
                state_ = State::Text;
            }
            break;
        case State::StringStart:
            // Only ESC _ G and ESC P > start an answer to the query; anything else is a key such
            // as Alt+_ or Alt+Shift+P, which must not swallow the input after it.
            if ((sequence_[1] == '_' && c == 'G') || (sequence_[1] == 'P' && c == '>')) {
                sequence_.push_back(c);
                state_ = State::String;
            } else {
                out += sequence_;
                if (c == kEsc) {
                    sequence_.assign(1, c);
                    state_ = State::Escape;
                } else {
                    out.push_back(c);
                    sequence_.clear();
                    state_ = State::Text;
                }
            }
            break;
        case State::String:
            if (c == kEsc)
                state_ = State::StringEscape;
            else if (c == '\a')
                endString();
            else if (sequence_.size() < kLongestAnswer)
                sequence_.push_back(c);
            break;
        case State::StringEscape:
            if (c == '\\') {
                endString();
            } else {
                state_ = State::String;
                if (sequence_.size() < kLongestAnswer)
                    sequence_.push_back(c);
            }
            break;
        }
    }
    return out;
}

std::string ReplyReader::releaseUnfinished() {
    // A started answer string stays: its rest may come with the next read.
    if (state_ != State::Escape && state_ != State::Control && state_ != State::StringStart)
        return {};
    std::string out;
    out.swap(sequence_);
    state_ = State::Text;
    return out;
}

namespace {

/// Reads answers until the reader is complete or `deadline` has passed.
void readAnswers(int inputFd, Clock::time_point deadline, ReplyReader& reader, std::string& typed) {
    while (!reader.complete()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd fd{inputFd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(fd.revents & POLLIN))
            break;
        char buffer[512];
        const ssize_t got = ::read(inputFd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        typed += reader.take(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

} // namespace

void askTerminal(int inputFd, int outputFd, bool multiplexer, std::chrono::milliseconds timeout,
                 ReplyReader& reader, std::string& typed) {
    askTerminal(inputFd, outputFd, terminalQuery(multiplexer), false, timeout, reader, typed);
}

void askTerminal(int inputFd, int outputFd, const std::string& query, bool pastTmux,
                 std::chrono::milliseconds timeout, ReplyReader& reader, std::string& typed) {
    if (!writeAll(outputFd, query))
        return;
    const auto deadline = Clock::now() + timeout;
    readAnswers(inputFd, deadline, reader, typed);
    const TerminalReplies& replies = reader.replies();
    const std::string request =
        pastTmux ? wrapForTmux(colourRegisterRequest() + kStatusQuery) : colourRegisterRequest();
    if (reader.complete() && replies.sixel && replies.colourRegisters > 0 &&
        replies.colourRegisters < kWantedColourRegisters && writeAll(outputFd, request)) {
        reader.awaitAnotherAnswer();
        readAnswers(inputFd, deadline, reader, typed);
    }
    typed += reader.releaseUnfinished();
}

} // namespace pixva
