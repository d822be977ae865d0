// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/file_stream.hpp"

#include <string_view>

#include <charconv>

#include <dirent.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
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

void releasePending(int slot) {
    if (slot < 0)
        return;
    const EndingSignalsBlocked blocked;
    g_pending[static_cast<std::size_t>(slot)].used = 0;
}

/// A fresh hidden name in `folder`; random, so two processes never pick the same one.
constexpr const char* kTemporaryPrefix = ".pixva-";

std::string hiddenName(const std::string& folder) {
    std::uint32_t random = 0;
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        random ^= static_cast<std::uint32_t>(getpid()) * 2654435761u;
    static std::uint32_t counter = 0;
    random ^= ++counter * 40503u;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random));
    // The writer's process number tells a later writer whether the name was abandoned.
    return folder + "/" + kTemporaryPrefix + std::to_string(getpid()) + "-" + suffix;
}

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

std::string followLinks(const std::string& path) {
    std::string current = path;
    for (std::size_t hop = 0; hop <= kMaxSymbolicLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> link(4096);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return {};
        const std::string to(link.data(), static_cast<std::size_t>(n));
        current = to.front() == '/' ? to : folderOf(current) + "/" + to;
    }
    return {};
}

ReplacingFile::ReplacingFile(std::string target, TemporaryName naming) {
    if (target.empty())
        return;
    target_ = followLinks(target);
    if (target_.empty())
        return;
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    // The read-only attribute holds for every writer and for the super-user as well.
    if (exists && (!S_ISREG(old.st_mode) || hasNoWritePermission(old) ||
                   ::access(target_.c_str(), W_OK) != 0))
        return;
    folder_ = folderOf(target_);
    removeAbandonedTemporaries(folder_);

    int fd = -1;
    // The unnamed file gets its name through /proc when it is complete.
    if (naming == TemporaryName::NoneWhereOffered && ::access("/proc/self/fd", X_OK) == 0)
        fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
        const std::string name = hiddenName(folder_);
        const int slot = registerPending(name);
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temporary_ = name;
            slot_ = slot;
        } else {
            releasePending(slot);
            if (errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return;

    mode_t mode = 0;
    if (exists) {
        // Owner first: changing it clears the set-id bits that the mode then puts back.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        mode = old.st_mode & 07777;
    } else {
        // A new file gets the permissions an ordinary create would give it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    std::FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        ::close(fd);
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
        const std::string self = "/proc/self/fd/" + std::to_string(stream_.descriptor());
        written = false;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const std::string name = hiddenName(folder_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                // Renamed at once: SIGKILL, which no mask holds off, can leave the name behind
                // only between these two calls.
                written = ::rename(name.c_str(), target_.c_str()) == 0;
                if (!written)
                    temporary_ = name;
                break;
            }
            if (errno != EEXIST)
                break;
        }
        written = stream_.close() && written;
        removeTemporary();
    } else {
        written = stream_.close() && written;
        written = written && ::rename(temporary_.c_str(), target_.c_str()) == 0;
        if (written) {
            const EndingSignalsBlocked blocked;
            temporary_.clear();
        }
        removeTemporary();
    }
    // The rename itself is on the disk only once the folder is.
    return written && syncFolder(folder_);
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
