#include "platform/printer/printers.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pixva {

namespace {

constexpr const char* kJobTitle = "PixelVaultMaker Resourcen-Info";
constexpr int kPrinterIdle = 3; // IPP printer-state: idle, as against processing or stopped

/// One destination looked up afresh, so the state is the scheduler's current one.
class DestinationLookup {
  public:
    explicit DestinationLookup(const std::string& queue) {
        std::string name = queue;
        std::string instance;
        if (const auto slash = name.find('/'); slash != std::string::npos) {
            instance = name.substr(slash + 1);
            name.erase(slash);
        }
        dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(),
                                 instance.empty() ? nullptr : instance.c_str());
    }
    DestinationLookup(const DestinationLookup&) = delete;
    DestinationLookup& operator=(const DestinationLookup&) = delete;
    ~DestinationLookup() {
        if (dest_)
            cupsFreeDests(1, dest_);
    }

    const cups_dest_t* get() const { return dest_; }
    const char* option(const char* name) const {
        return dest_ ? cupsGetOption(name, dest_->num_options, dest_->options) : nullptr;
    }

  private:
    cups_dest_t* dest_ = nullptr;
};

class CupsPrinter final : public Printer {
  public:
    explicit CupsPrinter(std::string queue) : queue_(std::move(queue)) {}

    bool ready() override {
        const DestinationLookup dest(queue_);
        if (!dest.get())
            return false;
        const char* state = dest.option("printer-state");
        const char* accepting = dest.option("printer-is-accepting-jobs");
        return state && std::atoi(state) == kPrinterIdle && accepting &&
               std::strcmp(accepting, "true") == 0;
    }

    bool print(std::string_view bytes) override {
        const DestinationLookup dest(queue_);
        if (!dest.get())
            return false;
        const char* name = dest.get()->name;
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name, kJobTitle, 0, nullptr);
        if (job <= 0)
            return false;
        bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, name, job, kJobTitle, CUPS_FORMAT_RAW,
                                      1) == HTTP_STATUS_CONTINUE;
        // Sent in pieces: one call with the whole report would do, but a long one is kinder
        // to the scheduler's buffers.
        constexpr std::size_t kChunk = 64 * 1024;
        for (std::size_t at = 0; sent && at < bytes.size(); at += kChunk) {
            const std::size_t n = std::min(kChunk, bytes.size() - at);
            sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data() + at, n) ==
                   HTTP_STATUS_CONTINUE;
        }
        const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name);
        if (sent && finished <= IPP_STATUS_OK_CONFLICTING)
            return true;
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
        return false;
    }

  private:
    std::string queue_;
};

} // namespace

std::unique_ptr<Printer> makeCupsPrinter(std::string queue) {
    return std::make_unique<CupsPrinter>(std::move(queue));
}

} // namespace pixva
