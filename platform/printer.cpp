#include "platform/printer.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pixva {

namespace {

// Appends the report to a file or device.
class PathPrinter final : public Printer {
  public:
    explicit PathPrinter(std::string path) : path_(std::move(path)) {}
    bool ready() override {
        std::FILE* f = std::fopen(path_.c_str(), "ab");
        if (!f)
            return false;
        std::fclose(f);
        return true;
    }
    bool print(std::string_view bytes) override {
        std::FILE* f = std::fopen(path_.c_str(), "ab");
        if (!f)
            return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }

  private:
    std::string path_;
};

class NoPrinter final : public Printer {
  public:
    bool ready() override { return false; }
    bool print(std::string_view) override { return false; }
};

} // namespace

std::unique_ptr<Printer> makeConfiguredPrinter() {
    const char* configured = std::getenv("PIXVA_PRINTER");
    if (configured && configured[0] == '/')
        return std::make_unique<PathPrinter>(configured);
    return std::make_unique<NoPrinter>();
}

} // namespace pixva
