// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buffered file streams for the engine's operations: every read and write reports whether it
// moved all its bytes, and a file being written replaces its target only once it is complete.

#include <cstdint>
#include <cstdio>
#include <optional>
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
    /// One byte, or -1 at the end of the file or on an error.
    int readByte();
    bool write(std::span<const std::uint8_t> bytes);
    /// Text as a DOS text stream stores it: every "\n" becomes carriage return, line feed.
    bool writeText(std::string_view text);
    bool seek(std::uint64_t offset);
    std::uint64_t size();
    /// Flushes and closes; false when any write so far, or the flush, failed.
    bool close();

  private:
    std::FILE* file_ = nullptr;
    bool writeError_ = false;
};

/// A new file written beside its target under a hidden temporary name and renamed over the
/// target by commit(); dropped without commit() it is removed and the target is untouched.
class ReplacingFile {
  public:
    /// Fails (isOpen() false) when the temporary cannot be created or an existing target is
    /// not writable.
    explicit ReplacingFile(std::string target);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    bool isOpen() const { return stream_.isOpen(); }
    FileStream& stream() { return stream_; }
    /// Closes and renames; false (and the temporary removed) when any write failed.
    bool commit();

  private:
    std::string target_;
    std::string temporary_;
    FileStream stream_;
};

bool fileExists(const std::string& path);

/// Which file a path names, so that two spellings or links of one file compare equal.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
/// Nothing when `path` names no file.
std::optional<FileIdentity> fileIdentity(const std::string& path);

void removeFile(const std::string& path);

} // namespace pixva
