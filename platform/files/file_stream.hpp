// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buffered file streams for the engine's operations: every read and write reports whether it
// moved all its bytes, and a file being written replaces its target only once it is complete
// and on the disk.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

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
    friend class ReplacingFile;
    explicit FileStream(std::FILE* file) : file_(file) {}

    std::FILE* file_ = nullptr;
    bool writeError_ = false;
};

/// How a replacing file's temporary exists until it is complete.
enum class TemporaryName {
    /// Without a name where the file system offers that, so a killed process leaves nothing;
    /// elsewhere a hidden name that SIGINT, SIGTERM and SIGHUP remove.
    NoneWhereOffered,
    /// Always the hidden name.
    Hidden,
};

/// A new file written beside its target and moved over it by commit() only once its bytes are
/// on the disk: written to a temporary in the target's folder, synced, renamed, the folder
/// synced. A symbolic link is followed, and its final target is the file replaced. The new file
/// keeps the replaced one's mode, and its owner and group where the process may set them.
/// Another hard link to the replaced file keeps the old bytes. Dropped without commit(), the
/// temporary goes and the target is untouched.
class ReplacingFile {
  public:
    /// Fails (isOpen() false) when the temporary cannot be created, or an existing target is
    /// no regular file, write-protected (for the super-user too) or not writable.
    explicit ReplacingFile(std::string target,
                           TemporaryName naming = TemporaryName::NoneWhereOffered);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    bool isOpen() const { return stream_.isOpen(); }
    FileStream& stream() { return stream_; }
    /// Syncs, closes and renames; false (and the temporary removed) when any write failed.
    bool commit();

  private:
    void removeTemporary();

    std::string target_;
    std::string folder_;
    bool targetExisted_ = false;
    std::string temporary_; // empty while the temporary has no name
    int slot_ = -1;         // its entry among the names the ending signals remove
    FileStream stream_;
};

class HiddenNames;

/// How many finished files a ReplacingBatch holds open before it commits them; fewer where the
/// process may open fewer files.
inline constexpr std::size_t kReplacingBatchBound = 256;

/// Many new files, each written beside its target and moved over it as a ReplacingFile is, made
/// durable together: the finished temporaries stay open, their writing to the disk started,
/// until the batch is full; then each is synced and renamed over its target, and each folder is
/// synced once, after the next batch's files or at commit().
/// A folder is cleared of abandoned temporaries once, when the batch first writes into it.
/// What a ReplacingFile guarantees holds for every file: its target is replaced only by its
/// complete bytes once they are on the disk, keeps its mode and owner, is refused when
/// write-protected, and a process ended by a signal leaves no temporary behind (SIGKILL at
/// most hidden names that the next writer removes). Where temporaries must have names, the
/// batch holds no more of them than the ending signals can remove.
class ReplacingBatch {
  public:
    /// Told whether the file is on the disk under its target's name.
    using Done = std::function<void(bool written)>;

    explicit ReplacingBatch(TemporaryName naming = TemporaryName::NoneWhereOffered,
                            std::size_t bound = kReplacingBatchBound);
    ReplacingBatch(const ReplacingBatch&) = delete;
    ReplacingBatch& operator=(const ReplacingBatch&) = delete;
    /// Files not yet written go; their targets stay as they were, and no `done` is called.
    ~ReplacingBatch();

    /// Whether a file that has the target's name when the batch names its file is replaced.
    enum class Existing { Replace, Keep };

    /// Writes `bytes` as the new content of `target`, writing the files held before it when the
    /// batch is full. False, with nothing left behind and `done` never called, when the target
    /// is refused as a ReplacingFile refuses it, exists already under Keep, or the bytes could
    /// not be written; otherwise `done` is called once, when the file is on the disk under its
    /// name or has failed: by a later add() or by commit(). Under Keep a file of the name that
    /// appears meanwhile stays, and this one fails.
    bool add(const std::string& target, std::span<const std::uint8_t> bytes, Done done,
             Existing existing = Existing::Replace);
    /// Puts every file added since the last commit on the disk under its name, and calls the
    /// `done` of each not yet told, in the order they were added; false when any of them failed.
    bool commit();
    /// The number of files added and not yet committed.
    std::size_t pending() const { return files_.size(); }

  private:
    struct Pending {
        int descriptor = -1;
        std::string temporary; // empty while the temporary has no name
        int slot = -1;
        std::string target;
        bool targetExisted = false;
        bool keepExisting = false;
        std::size_t folder = 0;
        Done done;
    };
    /// A file renamed, or failed, whose `done` waits for its folder to be on the disk.
    struct Renamed {
        std::size_t folder = 0;
        bool written = false;
        Done done;
    };
    std::size_t folderIndex(const std::string& path);
    static void drop(Pending& file);
    /// Syncs and renames the files held.
    void writeHeld();
    /// Syncs the folders of the renamed files and tells their outcome.
    void settleRenamed();

    std::size_t bound_;
    bool unnamedOffered_ = false;
    mode_t newFileMode_; // taken from the umask once, for hidden temporaries
    std::unique_ptr<HiddenNames> names_;
    std::vector<std::string> folders_; // every folder written into, each cleared once
    std::vector<Pending> files_;
    std::vector<Renamed> renamed_;
    bool failed_ = false; // since the last commit()
};

/// An existing file opened to be changed in place ("rb+"); not opened when the file carries
/// no write permission at all, which stops the super-user as it stops every other writer.
FileStream openForUpdate(const std::string& path);

/// Makes a write beyond the file size limit fail with EFBIG instead of ending the process, so
/// it takes the failure path of a full disk. Called once at program start.
void ignoreFileSizeSignal();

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
