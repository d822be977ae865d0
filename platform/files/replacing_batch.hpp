// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// New files that replace their targets only once they are complete and on the disk: one file
// written through a stream, or many made durable together.

#include "platform/files/hidden_name.hpp"
#include "platform/files/stdio_stream.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pixva {

/// How a replacing file's temporary exists until it is complete.
enum class TemporaryName {
    /// Without a name where the file system offers that, so a killed process leaves nothing;
    /// elsewhere a hidden name that the ending signals remove.
    NoneWhereOffered,
    /// Always the hidden name.
    Hidden,
};

/// What a symbolic link at a target's name stands for.
enum class LinkAtTarget {
    /// The file it leads to is the one replaced, and the link stays: for a name the user gave.
    Follow,
    /// The link itself is replaced, wherever it leads: for a name taken from data, which must
    /// not lead a write out of its folder.
    Replace,
};

/// How many finished files a ReplacingBatch holds open before it commits them; fewer where the
/// process may open fewer files.
inline constexpr std::size_t kReplacingBatchBound = 256;

/// Many new files, each written to a temporary in its target's folder and moved over the
/// target only once its bytes are on the disk, made durable together: the finished temporaries
/// stay open, their writing to the disk started, until the batch is full; then each is synced
/// and renamed over its target, and each folder is synced once, after the next batch's files
/// or at commit(). A folder is cleared of abandoned temporaries once, when the batch first
/// writes into it.
/// For every file: its target is replaced only by its complete bytes once they are on the
/// disk; the new file keeps the replaced one's mode, and its owner and group where the process
/// may set them; another hard link to the replaced file keeps the old bytes; a target that is
/// no regular file, write-protected (for the super-user too) or not writable is refused; and a
/// process ended by a signal leaves no temporary behind (SIGKILL at most hidden names that the
/// next writer removes). Where temporaries must have names, the batch holds no more of them
/// than the ending signals can remove.
class ReplacingBatch {
  public:
    /// Told whether the file is on the disk under its target's name.
    using Done = std::function<void(bool written)>;

    explicit ReplacingBatch(TemporaryName naming = TemporaryName::NoneWhereOffered,
                            std::size_t bound = kReplacingBatchBound,
                            LinkAtTarget links = LinkAtTarget::Follow);
    ReplacingBatch(const ReplacingBatch&) = delete;
    ReplacingBatch& operator=(const ReplacingBatch&) = delete;
    /// Files not yet written go; their targets stay as they were, and no `done` is called.
    ~ReplacingBatch();

    /// Whether a file that has the target's name when the batch names its file is replaced.
    enum class Existing { Replace, Keep };

    /// Writes `bytes` as the new content of `target`, writing the files held before it when the
    /// batch is full. False, with nothing left behind and `done` never called, when the target
    /// is refused, exists already under Keep, or the bytes could not be written; otherwise
    /// `done` is called once, when the file is on the disk under its name or has failed: by a
    /// later add() or by commit(). Under Keep a file of the name that appears meanwhile stays,
    /// and this one fails.
    bool add(const std::string& target, std::span<const std::uint8_t> bytes, Done done,
             Existing existing = Existing::Replace);
    /// Puts every file added since the last commit on the disk under its name, and calls the
    /// `done` of each not yet told, in the order they were added; false when any of them failed.
    bool commit();
    /// The number of files added and not yet committed.
    std::size_t pending() const { return files_.size(); }

  private:
    friend class ReplacingFile;

    struct Pending {
        int descriptor = -1;
        std::string temporary; // empty while the temporary has no name
        int slot = -1;         // its entry among the names the ending signals remove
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
    /// Resolves `target` and creates its temporary, with the owner and mode the file will
    /// have, as the last of the files held; its descriptor, or -1 when the target is refused
    /// or no temporary could be made.
    int open(const std::string& target, Done done, Existing existing);
    /// Drops every file held, leaving their targets as they were.
    void dropHeld();
    std::size_t folderIndex(const std::string& path);
    static void drop(Pending& file);
    /// Syncs and renames the files held.
    void writeHeld();
    /// Syncs the folders of the renamed files and tells their outcome.
    void settleRenamed();

    std::size_t bound_;
    bool unnamedOffered_ = false;
    LinkAtTarget links_;
    mode_t newFileMode_; // taken from the umask once, for hidden temporaries
    HiddenNames names_;
    std::vector<std::string> folders_; // every folder written into, each cleared once
    std::vector<Pending> files_;
    std::vector<Renamed> renamed_;
    bool failed_ = false; // since the last commit()
};

/// One new file written through a stream, replacing its target by commit() as a
/// ReplacingBatch of that one file does. A symbolic link at the target is followed unless
/// `links` says otherwise. Dropped without commit(), the temporary goes and the target is
/// untouched.
class ReplacingFile {
  public:
    /// Fails (isOpen() false) when the temporary cannot be created, or the target is refused.
    explicit ReplacingFile(std::string target,
                           TemporaryName naming = TemporaryName::NoneWhereOffered,
                           LinkAtTarget links = LinkAtTarget::Follow);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    bool isOpen() const { return stream_.isOpen(); }
    FileStream& stream() { return stream_; }
    /// Flushes, syncs and renames; false (and the temporary removed) when any write failed.
    bool commit();

  private:
    ReplacingBatch batch_; // of this one file
    FileStream stream_;    // on its own descriptor of the temporary
};

} // namespace pixva
