// SPDX-License-Identifier: GPL-3.0-or-later
// How a written file becomes durable. Every file goes through one pipeline: resolve the target,
// create the temporary beside it, give it the replaced file's owner and mode, write, sync,
// name it (rename over the target), sync the folder.

#include "platform/files/replacing_batch.hpp"

#include "platform/files/file_paths.hpp"
#include "platform/files/temporary_registry.hpp"
#include "platform/write_all.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pixva {

namespace {
constexpr int kNameAttempts = 100;

/// The file a replacement of a target writes, and the file it replaces, if any.
struct ReplacedFile {
    std::string path; // empty: the target is refused
    bool exists = false;
    bool keepsMode = false; // the new file takes the owner and mode of `old`
    struct stat old {};
};

ReplacedFile resolve(const std::string& target, LinkAtTarget links) {
    ReplacedFile file;
    if (target.empty())
        return {};
    if (links == LinkAtTarget::Follow) {
        if (!followLinksToFile(target, file.path, file.old, file.exists))
            return {};
    } else {
        file.path = target;
        file.exists = ::lstat(target.c_str(), &file.old) == 0;
        // The rename replaces the link itself; the new file is an ordinary new file.
        if (file.exists && S_ISLNK(file.old.st_mode))
            return file;
    }
    // The read-only attribute holds for every writer and for the super-user as well.
    if (file.exists && (!S_ISREG(file.old.st_mode) || hasNoWritePermission(file.old) ||
                        ::access(file.path.c_str(), W_OK) != 0))
        return {};
    file.keepsMode = file.exists;
    return file;
}

bool unnamedFilesOffered() {
    // The unnamed file gets its name through /proc when it is complete.
    return ::access("/proc/self/fd", X_OK) == 0;
}

/// What an ordinary create gives a new file.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

struct Temporary {
    int descriptor = -1;
    std::string name; // empty for an unnamed one
    int slot = -1;
};

/// A temporary in `folder`, unnamed where `unnamed` and the file system offers that, else
/// hidden and named among those the ending signals remove. The unnamed one is created with a
/// new file's mode at once; the hidden one is private until it gets its final mode.
Temporary createTemporary(const std::string& folder, bool unnamed, HiddenNames& names) {
    Temporary t;
    if (unnamed)
        t.descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    for (int attempt = 0; t.descriptor < 0 && attempt < kNameAttempts; ++attempt) {
        const std::string name = names.next(folder);
        const int slot = registerTemporary(name);
        t.descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (t.descriptor >= 0) {
            t.name = name;
            t.slot = slot;
        } else {
            const int error = errno;
            releaseTemporary(slot);
            errno = error;
            if (error != EEXIST)
                break;
        }
    }
    return t;
}

/// Gives the temporary the replaced file's owner, group and mode, or a new file's mode where it
/// was not created with that.
void takeModeOf(int descriptor, const ReplacedFile& file, bool createdWithNewMode, mode_t newMode) {
    if (file.keepsMode) {
        // Owner first: changing it clears the set-id bits that the mode then puts back.
        if (::fchown(descriptor, file.old.st_uid, file.old.st_gid) != 0)
            (void)!::fchown(descriptor, static_cast<uid_t>(-1), file.old.st_gid);
        ::fchmod(descriptor, file.old.st_mode & 07777);
    } else if (!createdWithNewMode) {
        ::fchmod(descriptor, newMode);
    }
}

/// Renames `from` to `to` unless an entry of that name exists; the link fails then and leaves it.
bool moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

/// Gives the unnamed file `descriptor` the name `target`: at once where there was no file of
/// that name, else linked into `folder` under a hidden name and renamed over it. A file of the
/// name that appeared meanwhile is replaced as any other, unless `keepAppeared`. Call with the
/// ending signals blocked: SIGKILL, which no mask holds off, can leave the hidden name behind
/// only between the two calls. `left` gets a name that must still go.
bool nameAndRename(int descriptor, const std::string& folder, const std::string& target,
                   bool targetAbsent, bool keepAppeared, HiddenNames& names, std::string& left) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (targetAbsent) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST || keepAppeared)
            return false;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = names.next(folder);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (::rename(name.c_str(), target.c_str()) == 0)
                return true;
            left = name;
            return false;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}
} // namespace

ReplacingBatch::ReplacingBatch(TemporaryName naming, std::size_t bound, LinkAtTarget links)
    : bound_(std::max<std::size_t>(bound, 1)),
      unnamedOffered_(naming == TemporaryName::NoneWhereOffered && unnamedFilesOffered()),
      links_(links), newFileMode_(newFileMode()) {
    // Each held file takes a descriptor; leave most of the process's allowance to the rest.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        bound_ = std::clamp<std::size_t>(static_cast<std::size_t>(files.rlim_cur) / 4, 1, bound_);
    files_.reserve(bound_);
}

ReplacingBatch::~ReplacingBatch() {
    dropHeld();
    // Renamed already: only their folders' sync is still owed.
    for (Renamed& file : renamed_)
        file.done = {};
    settleRenamed();
}

void ReplacingBatch::dropHeld() {
    for (Pending& file : files_)
        drop(file);
    files_.clear();
}

void ReplacingBatch::drop(Pending& file) {
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    file.descriptor = -1;
    if (!file.temporary.empty())
        ::unlink(file.temporary.c_str());
    file.temporary.clear();
    releaseTemporary(file.slot);
    file.slot = -1;
}

std::size_t ReplacingBatch::folderIndex(const std::string& path) {
    for (std::size_t i = 0; i < folders_.size(); ++i)
        if (folders_[i] == path)
            return i;
    removeAbandonedTemporaries(path);
    folders_.push_back(path);
    return folders_.size() - 1;
}

int ReplacingBatch::open(const std::string& target, Done done, Existing existing) {
    const ReplacedFile replaced = resolve(target, links_);
    const bool keepExisting = existing == Existing::Keep;
    if (replaced.path.empty() || (keepExisting && replaced.exists))
        return -1;
    if (files_.size() >= bound_)
        writeHeld();
    const std::size_t folder = folderIndex(folderOf(replaced.path));
    Temporary temporary = createTemporary(folders_[folder], unnamedOffered_, names_);
    // Out of descriptors, or a hidden temporary the ending signals could not remove: the files
    // held so far go to the disk first and give back what they hold.
    const bool tooMany = temporary.descriptor < 0 ? errno == EMFILE || errno == ENFILE
                                                  : !temporary.name.empty() && temporary.slot < 0;
    if (tooMany && !files_.empty()) {
        Pending refused;
        refused.descriptor = temporary.descriptor;
        refused.temporary = std::move(temporary.name);
        refused.slot = temporary.slot;
        drop(refused);
        writeHeld();
        temporary = createTemporary(folders_[folder], unnamedOffered_, names_);
    }
    if (temporary.descriptor < 0)
        return -1;
    Pending file;
    file.descriptor = temporary.descriptor;
    file.temporary = std::move(temporary.name);
    file.slot = temporary.slot;
    file.target = replaced.path;
    file.targetExisted = replaced.exists;
    file.keepExisting = keepExisting;
    file.folder = folder;
    file.done = std::move(done);
    takeModeOf(file.descriptor, replaced, file.temporary.empty(), newFileMode_);
    files_.push_back(std::move(file));
    return files_.back().descriptor;
}

bool ReplacingBatch::add(const std::string& target, std::span<const std::uint8_t> bytes, Done done,
                         Existing existing) {
    const int descriptor = open(target, std::move(done), existing);
    if (descriptor < 0)
        return false;
    if (!writeAll(descriptor,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        drop(files_.back());
        files_.pop_back();
        return false;
    }
    // Starts the writing to the disk now, so the file's sync mostly finds it done; the sync
    // alone decides whether the bytes got there.
    ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

void ReplacingBatch::writeHeld() {
    if (files_.empty())
        return;
    std::vector<Pending> files = std::move(files_);
    files_.clear();
    std::vector<bool> written(files.size(), true);

    // Each temporary's own sync, whose writing the add started: it waits for this batch's bytes
    // only, where a sync of the whole file system would wait for every other writer's too. On
    // a journalling file system the first sync commits what the others need.
    for (std::size_t i = 0; i < files.size(); ++i)
        written[i] = ::fsync(files[i].descriptor) == 0;

    {
        // The signals that remove names wait until every name is settled.
        const EndingSignalsBlocked blocked;
        for (std::size_t i = 0; i < files.size(); ++i) {
            Pending& file = files[i];
            if (!written[i])
                continue;
            if (file.temporary.empty()) {
                written[i] =
                    nameAndRename(file.descriptor, folders_[file.folder], file.target,
                                  !file.targetExisted, file.keepExisting, names_, file.temporary);
            } else if (file.keepExisting
                           ? moveWithoutReplacing(file.temporary, file.target)
                           : ::rename(file.temporary.c_str(), file.target.c_str()) == 0) {
                file.temporary.clear();
                releaseTemporaryBlocked(file.slot);
                file.slot = -1;
            } else {
                written[i] = false;
            }
        }
    }
    for (Pending& file : files)
        drop(file);
    // The renames of the files before them: their folders' syncs now mostly find them written.
    settleRenamed();
    for (std::size_t i = 0; i < files.size(); ++i)
        renamed_.push_back({files[i].folder, written[i], std::move(files[i].done)});
}

void ReplacingBatch::settleRenamed() {
    // A rename is on the disk once its folder is.
    std::vector<int> folderOnDisk(folders_.size(), -1);
    for (Renamed& file : renamed_) {
        int& onDisk = folderOnDisk[file.folder];
        if (file.written && onDisk < 0)
            onDisk = syncFolder(folders_[file.folder]) ? 1 : 0;
        const bool written = file.written && onDisk == 1;
        failed_ = failed_ || !written;
        if (file.done)
            file.done(written);
    }
    renamed_.clear();
}

bool ReplacingBatch::commit() {
    writeHeld();
    settleRenamed();
    return !std::exchange(failed_, false);
}

ReplacingFile::ReplacingFile(std::string target, TemporaryName naming, LinkAtTarget links)
    : batch_(naming, 1, links) {
    const int descriptor = batch_.open(target, {}, ReplacingBatch::Existing::Replace);
    if (descriptor < 0)
        return;
    // The stream writes through a descriptor of its own; the batch syncs and names the file
    // through the one it holds.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    std::FILE* file = own < 0 ? nullptr : ::fdopen(own, "w+b");
    if (!file) {
        if (own >= 0)
            ::close(own);
        batch_.dropHeld();
        return;
    }
    stream_ = FileStream(file);
}

ReplacingFile::~ReplacingFile() {
    stream_.close();
    batch_.dropHeld();
}

bool ReplacingFile::commit() {
    if (!stream_.isOpen())
        return false;
    if (!stream_.close()) {
        batch_.dropHeld();
        return false;
    }
    return batch_.commit();
}

} // namespace pixva
