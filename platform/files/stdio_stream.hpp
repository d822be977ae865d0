// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A buffered stdio stream for the engine's reads and writes: every read and write reports
// whether it moved all its bytes.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace pixva {

class FileStream {
  public:
    FileStream() = default;
    /// Opens `path` with a C stdio mode ("rb", "rb+", "at", ...); binary whatever the mode.
    FileStream(const std::string& path, const char* mode);
    FileStream(FileStream&& other) noexcept;
    FileStream& operator=(FileStream&& other) noexcept;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream();

    bool isOpen() const { return file_ != nullptr; }
    explicit operator bool() const { return isOpen(); }

    /// Reads up to out.size() bytes; returns how many arrived.
    std::size_t readSome(std::span<std::uint8_t> out);
    /// True when all of out was read.
    bool read(std::span<std::uint8_t> out) { return readSome(out) == out.size(); }
    /// Reads up to out.size() bytes from `offset` on, past the stream's buffer and without
    /// moving its position, in as few system calls as the kernel allows; for streams that are
    /// only read. Returns how many arrived.
    std::size_t readSomeAt(std::uint64_t offset, std::span<std::uint8_t> out);
    /// True when all of out was read from `offset` on.
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
        return readSomeAt(offset, out) == out.size();
    }
    /// Reads the parts one after the other from `offset` on, as readSomeAt reads one: each lands
    /// where it belongs, up to 1024 parts per system call. Returns how many bytes arrived.
    std::size_t readSomeAt(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts);
    /// One byte, or -1 at the end of the file or on an error.
    int readByte();
    bool write(std::span<const std::uint8_t> bytes);
    /// Text as a DOS text stream stores it: every "\n" becomes carriage return, line feed.
    bool writeText(std::string_view text);
    bool seek(std::uint64_t offset);
    std::uint64_t size();
    /// Flushes and waits until the bytes are on the disk; false when that, or a write, failed.
    bool sync();
    /// Flushes and closes; false when any write so far, or the flush, failed.
    bool close();
    /// The open file's descriptor, -1 when none is open; for locks and positioned writes.
    int descriptor() const;

  private:
    friend class ReplacingFile; // writes its temporary through a stream
    explicit FileStream(std::FILE* file) : file_(file) {}

    std::FILE* file_ = nullptr;
    bool writeError_ = false;
};

/// An existing file opened to be changed in place ("rb+"); not opened when the file carries
/// no write permission at all, which stops the super-user as it stops every other writer.
FileStream openForUpdate(const std::string& path);

/// Makes a write beyond the file size limit fail with EFBIG instead of ending the process, so
/// it takes the failure path of a full disk. Called once at program start.
void ignoreFileSizeSignal();

} // namespace pixva
