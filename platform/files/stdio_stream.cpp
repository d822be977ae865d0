// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/stdio_stream.hpp"

#include "platform/files/file_paths.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace pixva {

FileStream::FileStream(const std::string& path, const char* mode) {
    std::string m(mode);
    if (m.find('b') == std::string::npos)
        m.push_back('b'); // text line ends are made by writeText, never by the C library
    file_ = std::fopen(path.c_str(), m.c_str());
}

// The source is left closed, so only one of the two streams calls fclose; an earlier write error
// is carried along.
FileStream::FileStream(FileStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), writeError_(other.writeError_) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
    if (this != &other) {
        close();
        file_ = std::exchange(other.file_, nullptr);
        writeError_ = other.writeError_;
    }
    return *this;
}

FileStream::~FileStream() {
    close();
}

std::size_t FileStream::readSome(std::span<std::uint8_t> out) {
    if (!file_ || out.empty())
        return 0;
    return std::fread(out.data(), 1, out.size(), file_);
}

// pread neither uses nor moves the stream's position, and it goes past the stdio buffer: bytes
// written but not yet flushed are not seen.
std::size_t FileStream::readSomeAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!file_)
        return 0;
    const int fd = fileno(file_);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop; the caller sees only a count below
        // out.size().
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t FileStream::readSomeAt(std::uint64_t offset,
                                   std::span<const std::span<std::uint8_t>> parts) {
    if (!file_)
        return 0;
    const int fd = fileno(file_);
    std::array<iovec, 1024> vectors; // IOV_MAX of Linux
    std::size_t done = 0;
    std::size_t part = 0; // the first part not yet filled
    std::size_t into = 0; // bytes of it already read
    while (part < parts.size()) {
        std::size_t count = 0;
        for (std::size_t p = part; p < parts.size() && count < vectors.size(); ++p, ++count) {
            // Only the first part can be partly filled by the read before.
            const std::size_t skip = p == part ? into : 0;
            vectors[count] = {parts[p].data() + skip, parts[p].size() - skip};
        }
        const ssize_t got = ::preadv(fd, vectors.data(), static_cast<int>(count),
                                     static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
        auto left = static_cast<std::size_t>(got);
        // Steps over the parts this read filled. With parts of 4, 0 and 6 bytes and 7 bytes read,
        // the first two are passed and `into` becomes 3, so the next read starts at offset + 7, 3
        // bytes into the third part.
        while (part < parts.size() && left >= parts[part].size() - into) {
            left -= parts[part].size() - into;
            ++part;
            into = 0;
        }
        into += left;
    }
    return done;
}

int FileStream::readByte() {
    if (!file_)
        return -1;
    const int c = std::getc(file_);
    return c == EOF ? -1 : c;
}

bool FileStream::write(std::span<const std::uint8_t> bytes) {
    if (!file_) {
        writeError_ = true;
        return false;
    }
    if (bytes.empty())
        return true;
    // fwrite may only fill the buffer, so a full disk can show first in sync() or close(). The
    // error sticks: later writes of data report false even when their own bytes went out.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        writeError_ = true;
    return !writeError_;
}

// A CR already standing before a line feed is kept, so text that has CR LF comes out as CR CR LF;
// callers pass bare line feeds.
bool FileStream::writeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return write(std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
}

bool FileStream::seek(std::uint64_t offset) {
    return file_ && fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::uint64_t FileStream::size() {
    if (!file_)
        return 0;
    // fstat does not count bytes still in the stdio buffer, so they are flushed first.
    std::fflush(file_);
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool FileStream::sync() {
    if (!file_)
        return false;
    // The flush comes first because fsync reaches only what the kernel already has.
    if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0)
        writeError_ = true;
    return !writeError_;
}

int FileStream::descriptor() const {
    return file_ ? fileno(file_) : -1;
}

bool FileStream::close() {
    if (!file_)
        return !writeError_;
    if (std::fflush(file_) != 0)
        writeError_ = true;
    if (std::fclose(file_) != 0)
        writeError_ = true;
    // fclose gives the stream up even when it fails, so the pointer must not be used or closed
    // again.
    file_ = nullptr;
    return !writeError_;
}

FileStream openForUpdate(const std::string& path) {
    struct stat st {};
    // The super-user could open a write-protected file all the same, so its mode is checked first.
    // A missing file passes this test and then fails in fopen, since "rb+" creates nothing.
    if (::stat(path.c_str(), &st) == 0 && hasNoWritePermission(st))
        return {};
    return FileStream(path, "rb+");
}

// A write past the file size limit then fails with EFBIG, which the write paths can report,
// instead of ending the process. The setting holds for the whole process.
void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace pixva
