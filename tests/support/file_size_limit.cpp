// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/file_size_limit.hpp"

namespace pixva::test {

// Lowers the soft RLIMIT_FSIZE and keeps the hard one, so the destructor can raise it again; the
// limit returns before the SIGXFSZ handler does.
FileSizeLimit::FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    if (getrlimit(RLIMIT_FSIZE, &previous_) != 0)
        return;
    rlimit small = previous_;
    small.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (active_)
        setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

} // namespace pixva::test
