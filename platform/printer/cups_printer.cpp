// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/cups_library.hpp"
#include "platform/printer/printers.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pixva {

namespace {

// Prints a report as one raw job in a CUPS queue. ready() and print() each start by looking the
// destination up anew and answer false when the library or the queue is missing. print() then
// creates a job, opens a single document in it, writes the bytes and finishes the document, in
// that order, and cancels the job if a step after its creation fails. Only the queue name is kept
// between calls.
constexpr const char* kJobTitle = "PixelVaultMaker Resourcen-Info";
constexpr int kPrinterIdle = 3; // IPP printer-state: idle, as against processing or stopped

/// One destination looked up afresh, so the state is the scheduler's current one.
class DestinationLookup {
  public:
    // "office/duplex" asks for name "office" and instance "duplex". An empty half is passed as
    // null, so an empty queue asks for the default destination.
    DestinationLookup(const CupsLibrary& cups, const std::string& queue) : cups_(cups) {
        std::string name = queue;
        std::string instance;
        if (const auto slash = name.find('/'); slash != std::string::npos) {
            instance = name.substr(slash + 1);
            name.erase(slash);
        }
        dest_ = cups_.getNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(),
                                   instance.empty() ? nullptr : instance.c_str());
    }
    DestinationLookup(const DestinationLookup&) = delete;
    DestinationLookup& operator=(const DestinationLookup&) = delete;
    // The destination belongs to this object, which is why copying is deleted: a second owner
    // would free it twice.
    ~DestinationLookup() {
        if (dest_)
            cups_.freeDests(1, dest_);
    }

    const cups_dest_t* get() const { return dest_; }
    // The text returned lies inside the destination and is valid only as long as this object.
    const char* option(const char* name) const {
        return dest_ ? cups_.getOption(name, dest_->num_options, dest_->options) : nullptr;
    }

  private:
    const CupsLibrary& cups_;
    cups_dest_t* dest_ = nullptr;
};

class CupsPrinter final : public Printer {
  public:
    explicit CupsPrinter(std::string queue) : queue_(std::move(queue)) {}

    bool ready() override {
        const auto dest = lookUp();
        if (!dest)
            return false;
        const char* state = dest->option("printer-state");
        const char* accepting = dest->option("printer-is-accepting-jobs");
        // Either option may be absent, so both are tested for null before they are read.
        return state && std::atoi(state) == kPrinterIdle && accepting &&
               std::strcmp(accepting, "true") == 0;
    }

    bool print(std::string_view bytes) override {
        const auto dest = lookUp();
        if (!dest)
            return false;
        const CupsLibrary* cups = cupsLibrary();
        // Points into `dest`, which must outlive the calls below. For an empty `queue_` this is
        // the default destination's real name.
        const char* name = dest->get()->name;
        const int job = cups->createJob(CUPS_HTTP_DEFAULT, name, kJobTitle, 0, nullptr);
        if (job <= 0)
            return false;
        bool sent = cups->startDocument(CUPS_HTTP_DEFAULT, name, job, kJobTitle, CUPS_FORMAT_RAW,
                                        1) == HTTP_STATUS_CONTINUE;
        // Sent in pieces: one call with the whole report would do, but a long one is kinder
        // to the scheduler's buffers.
        constexpr std::size_t kChunk = 64 * 1024;
        // 150000 bytes go out as 65536, 65536 and 18928; the first failed write ends the loop.
        for (std::size_t at = 0; sent && at < bytes.size(); at += kChunk) {
            const std::size_t n = std::min(kChunk, bytes.size() - at);
            sent = cups->writeRequestData(CUPS_HTTP_DEFAULT, bytes.data() + at, n) ==
                   HTTP_STATUS_CONTINUE;
        }
        const ipp_status_t finished = cups->finishDocument(CUPS_HTTP_DEFAULT, name);
        // IPP numbers its success codes from 0 up to this one, so success with ignored or
        // conflicting attributes counts too.
        if (sent && finished <= IPP_STATUS_OK_CONFLICTING)
            return true;
        // The job has existed since createJob(); without this a half-sent report would stay
        // queued.
        cups->cancelJob(CUPS_HTTP_DEFAULT, name, job, 0);
        return false;
    }

  private:
    /// The queue as the scheduler describes it now; null without the library or the queue.
    std::unique_ptr<DestinationLookup> lookUp() const {
        const CupsLibrary* cups = cupsLibrary();
        if (!cups)
            return nullptr;
        auto dest = std::make_unique<DestinationLookup>(*cups, queue_);
        // The move is spelled out because the conditional would otherwise try to copy the
        // unique_ptr.
        return dest->get() ? std::move(dest) : nullptr;
    }

    std::string queue_;
};

} // namespace

std::unique_ptr<Printer> makeCupsPrinter(std::string queue) {
    return std::make_unique<CupsPrinter>(std::move(queue));
}

} // namespace pixva
