// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/file_stream.hpp"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pixva {

FileStream::FileStream(const std::string& path, const char* mode) {
    std::string m(mode);
    if (m.find('b') == std::string::npos)
        m.push_back('b'); // text line ends are made by writeText, never by the C library
    file_ = std::fopen(path.c_str(), m.c_str());
}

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
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        writeError_ = true;
    return !writeError_;
}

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
    std::fflush(file_);
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool FileStream::close() {
    if (!file_)
        return !writeError_;
    if (std::fflush(file_) != 0)
        writeError_ = true;
    if (std::fclose(file_) != 0)
        writeError_ = true;
    file_ = nullptr;
    return !writeError_;
}

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {
    if (target_.empty())
        return;
    if (fileExists(target_) && access(target_.c_str(), W_OK) != 0)
        return;
    const auto slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    std::string pattern = folder + ".pixva-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return;
    temporary_ = name.data();
    // A new file gets the permissions an ordinary create would give it.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    ::close(fd);
    stream_ = FileStream(temporary_, "rb+");
    if (!stream_.isOpen()) {
        removeFile(temporary_);
        temporary_.clear();
    }
}

ReplacingFile::~ReplacingFile() {
    if (!temporary_.empty()) {
        stream_.close();
        removeFile(temporary_);
    }
}

bool ReplacingFile::commit() {
    if (temporary_.empty())
        return false;
    const bool written = stream_.close();
    if (!written || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        removeFile(temporary_);
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    return true;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

} // namespace pixva
