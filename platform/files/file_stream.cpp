// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/file_stream.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pixva {

namespace {
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kMaxSymbolicLinks = 40;
constexpr int kNameAttempts = 100;

/// Names of hidden temporaries that exist on the disk, for the ending signals to remove. Slots
/// are taken and given back with those signals blocked; the handler only reads them.
struct PendingTemporary {
    volatile std::sig_atomic_t used = 0;
    std::array<char, 4096> path{};
};
std::array<PendingTemporary, 8> g_pending;
struct sigaction g_previousEnding[std::size(kEndingSignals)];
bool g_endingHandlerInstalled = false;

/// Async-signal-safe: unlink and sigaction only. Removes the temporaries, puts the previous
/// action back and raises the signal again, which that action receives once this returns.
void removePendingOnSignal(int signal) {
    for (const PendingTemporary& pending : g_pending)
        if (pending.used)
            ::unlink(pending.path.data());
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        if (kEndingSignals[i] == signal)
            ::sigaction(signal, &g_previousEnding[i], nullptr);
    ::raise(signal);
}

/// Blocks the ending signals for its lifetime.
class EndingSignalsBlocked {
  public:
    EndingSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kEndingSignals)
            sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~EndingSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

  private:
    sigset_t previous_;
};

/// Call with the ending signals blocked. A signal the process ignores stays ignored.
void installEndingHandler() {
    if (g_endingHandlerInstalled)
        return;
    g_endingHandlerInstalled = true;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current {};
        ::sigaction(kEndingSignals[i], nullptr, &current);
        g_previousEnding[i] = current;
        if (current.sa_handler == SIG_IGN)
            continue;
        struct sigaction ours {};
        ours.sa_handler = removePendingOnSignal;
        sigemptyset(&ours.sa_mask);
        ::sigaction(kEndingSignals[i], &ours, nullptr);
    }
}

/// A slot naming `path`, or -1 when all are taken or the name does not fit.
int registerPending(const std::string& path) {
    if (path.size() >= PendingTemporary{}.path.size())
        return -1;
    const EndingSignalsBlocked blocked;
    installEndingHandler();
    for (std::size_t i = 0; i < g_pending.size(); ++i) {
        if (!g_pending[i].used) {
            std::memcpy(g_pending[i].path.data(), path.c_str(), path.size() + 1);
            g_pending[i].used = 1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

/// For a caller that holds the ending signals blocked already.
void releasePendingBlocked(int slot) {
    if (slot >= 0)
        g_pending[static_cast<std::size_t>(slot)].used = 0;
}

void releasePending(int slot) {
    if (slot < 0)
        return;
    const EndingSignalsBlocked blocked;
    releasePendingBlocked(slot);
}

constexpr const char* kTemporaryPrefix = ".pixva-";
} // namespace

/// Fresh hidden names: random, so two processes never pick the same one, and carrying the
/// writer's process number, which tells a later writer whether the name was abandoned.
class HiddenNames {
  public:
    HiddenNames() : pid_(std::to_string(getpid())) {
        if (getrandom(&seed_, sizeof seed_, 0) != static_cast<ssize_t>(sizeof seed_))
            seed_ ^= static_cast<std::uint32_t>(getpid()) * 2654435761u;
    }
    std::string next(const std::string& folder) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x",
                      static_cast<unsigned>(seed_ ^ (++counter_ * 40503u)));
        return folder + "/" + kTemporaryPrefix + pid_ + "-" + suffix;
    }

  private:
    std::string pid_;
    std::uint32_t seed_ = 0;
    std::uint32_t counter_ = 0;
};

namespace {
// SIGKILL between naming a finished temporary and renaming it leaves the name behind; the next
// writer in the folder removes such names of processes that no longer exist.
void removeAbandonedTemporaries(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const std::string_view prefix = kTemporaryPrefix;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        const std::string_view rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        long pid = 0;
        const auto [end, fault] = std::from_chars(rest.data(), rest.data() + dash, pid);
        if (dash == std::string_view::npos || dash == 0 || fault != std::errc{} ||
            end != rest.data() + dash || pid <= 0 || pid == getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES; // a folder the process may write but not read cannot be synced

    // Some file systems cannot sync a folder at all; that is no failure of this write.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

bool hasNoWritePermission(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

/// `path` with every symbolic link on its last component followed, and the status of the file
/// it ends at (`exists` false when there is none); false for a link loop.
bool followLinksToFile(const std::string& path, std::string& resolved, struct stat& st,
                       bool& exists) {
    std::string current = path;
    for (std::size_t hop = 0; hop <= kMaxSymbolicLinks; ++hop) {
        if (::lstat(current.c_str(), &st) != 0) {
            exists = false;
            resolved = std::move(current);
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            resolved = std::move(current);
            return true;
        }
        std::vector<char> link(4096);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return false;
        const std::string to(link.data(), static_cast<std::size_t>(n));
        current = to.front() == '/' ? to : folderOf(current) + "/" + to;
    }
    return false;
}

/// The file a replacement of a target writes: the target with its links followed, and the file
/// it replaces, if any.
struct ReplacedFile {
    std::string path; // empty: the target is refused
    bool exists = false;
    struct stat old {};
};

ReplacedFile replacedFile(const std::string& target) {
    ReplacedFile file;
    if (target.empty() || !followLinksToFile(target, file.path, file.old, file.exists))
        return {};
    // The read-only attribute holds for every writer and for the super-user as well.
    if (file.exists && (!S_ISREG(file.old.st_mode) || hasNoWritePermission(file.old) ||
                        ::access(file.path.c_str(), W_OK) != 0))
        return {};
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
        const int slot = registerPending(name);
        t.descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (t.descriptor >= 0) {
            t.name = name;
            t.slot = slot;
        } else {
            const int error = errno;
            releasePending(slot);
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
    if (file.exists) {
        // Owner first: changing it clears the set-id bits that the mode then puts back.
        if (::fchown(descriptor, file.old.st_uid, file.old.st_gid) != 0)
            (void)!::fchown(descriptor, static_cast<uid_t>(-1), file.old.st_gid);
        ::fchmod(descriptor, file.old.st_mode & 07777);
    } else if (!createdWithNewMode) {
        ::fchmod(descriptor, newMode);
    }
}

/// Renames `from` to `to` unless a file of that name exists; the link fails then and leaves it.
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

bool writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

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

int FileStream::descriptor() const {
    return file_ ? fileno(file_) : -1;
}

bool FileStream::sync() {
    if (!file_)
        return false;
    if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0)
        writeError_ = true;
    return !writeError_;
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

ReplacingFile::ReplacingFile(std::string target, TemporaryName naming) {
    const ReplacedFile replaced = replacedFile(target);
    if (replaced.path.empty())
        return;
    target_ = replaced.path;
    targetExisted_ = replaced.exists;
    folder_ = folderOf(target_);
    removeAbandonedTemporaries(folder_);

    HiddenNames names;
    const bool unnamed = naming == TemporaryName::NoneWhereOffered && unnamedFilesOffered();
    Temporary temporary = createTemporary(folder_, unnamed, names);
    if (temporary.descriptor < 0)
        return;
    temporary_ = std::move(temporary.name);
    slot_ = temporary.slot;
    takeModeOf(temporary.descriptor, replaced, temporary_.empty(), newFileMode());
    std::FILE* file = ::fdopen(temporary.descriptor, "w+b");
    if (!file) {
        ::close(temporary.descriptor);
        removeTemporary();
        return;
    }
    stream_ = FileStream(file);
}

void ReplacingFile::removeTemporary() {
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    releasePending(slot_);
    slot_ = -1;
}

ReplacingFile::~ReplacingFile() {
    stream_.close();
    removeTemporary();
}

bool ReplacingFile::commit() {
    if (!stream_.isOpen())
        return false;
    bool written = stream_.sync();
    if (written && temporary_.empty()) {
        // Named only for the rename; the signals that remove names wait meanwhile.
        const EndingSignalsBlocked blocked;
        HiddenNames names;
        written = nameAndRename(stream_.descriptor(), folder_, target_, !targetExisted_, false,
                                names, temporary_);
        written = stream_.close() && written;
        removeTemporary();
    } else {
        written = stream_.close() && written;
        written = written && ::rename(temporary_.c_str(), target_.c_str()) == 0;
        if (written)
            temporary_.clear(); // renamed: nothing of that name is left to remove
        removeTemporary();
    }
    // The rename itself is on the disk only once the folder is.
    return written && syncFolder(folder_);
}

ReplacingBatch::ReplacingBatch(TemporaryName naming, std::size_t bound)
    : bound_(std::max<std::size_t>(bound, 1)),
      unnamedOffered_(naming == TemporaryName::NoneWhereOffered && unnamedFilesOffered()),
      newFileMode_(newFileMode()), names_(std::make_unique<HiddenNames>()) {
    // Each held file takes a descriptor; leave most of the process's allowance to the rest.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        bound_ = std::clamp<std::size_t>(static_cast<std::size_t>(files.rlim_cur) / 4, 1, bound_);
    files_.reserve(bound_);
}

ReplacingBatch::~ReplacingBatch() {
    for (Pending& file : files_)
        drop(file);
    // Renamed already: only their folders' sync is still owed.
    for (Renamed& file : renamed_)
        file.done = {};
    settleRenamed();
}

void ReplacingBatch::drop(Pending& file) {
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    file.descriptor = -1;
    if (!file.temporary.empty())
        ::unlink(file.temporary.c_str());
    file.temporary.clear();
    releasePending(file.slot);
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

bool ReplacingBatch::add(const std::string& target, std::span<const std::uint8_t> bytes, Done done,
                         Existing existing) {
    const ReplacedFile replaced = replacedFile(target);
    const bool keepExisting = existing == Existing::Keep;
    if (replaced.path.empty() || (keepExisting && replaced.exists))
        return false;
    if (files_.size() >= bound_)
        writeHeld();
    const std::size_t folder = folderIndex(folderOf(replaced.path));
    Temporary temporary = createTemporary(folders_[folder], unnamedOffered_, *names_);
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
        temporary = createTemporary(folders_[folder], unnamedOffered_, *names_);
    }
    if (temporary.descriptor < 0)
        return false;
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
    if (!writeAll(file.descriptor, bytes)) {
        drop(file);
        return false;
    }
    // Starts the writing to the disk now, so the file's sync mostly finds it done; the sync
    // alone decides whether the bytes got there.
    ::sync_file_range(file.descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    files_.push_back(std::move(file));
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
                                  !file.targetExisted, file.keepExisting, *names_, file.temporary);
            } else if (file.keepExisting
                           ? moveWithoutReplacing(file.temporary, file.target)
                           : ::rename(file.temporary.c_str(), file.target.c_str()) == 0) {
                file.temporary.clear();
                releasePendingBlocked(file.slot);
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

FileStream openForUpdate(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && hasNoWritePermission(st))
        return {};
    return FileStream(path, "rb+");
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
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
