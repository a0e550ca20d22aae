/*
 * POSIX file calls wrapped to report failure as an errno value, 0 on success; the open functions
 * instead return -1 with errno set. pathKind derives from fileStatus, openRegularFile delegates to
 * openRegularFileAt, openForAppend retries two such opens, and copyDescriptorContents moves blocks
 * through readSome and writeAll, which both retry interrupted calls.
 */
#include "kqPlatformFiles.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kqPlatform {

namespace {

// 0 for success, else the errno the failed call left, read before any other call can change it.
int errorOf(int result) { return result == 0 ? 0 : errno; }

ssize_t readSome(int fd, char* into, size_t count) {
    ssize_t got;
    // Retried only on EINTR; other failures and 0 at end of file go back to the caller.
    do got = ::read(fd, into, count);
    while (got < 0 && errno == EINTR);
    return got;
}

}  // namespace

int writeAll(int fd, const char* from, size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, from, count);
        if (put < 0 && errno == EINTR) continue;
        // A write that takes nothing would loop forever, so it ends the loop as EIO.
        if (put <= 0) return put < 0 ? errno : EIO;
        from += put;
        count -= size_t(put);
    }
    return 0;
}

PathKind pathKind(const char* nativePath) { return fileStatus(nativePath).kind; }

EntryKind entryKind(const char* nativePath) {
    struct stat info;
    if (!nativePath || lstat(nativePath, &info) != 0) return EntryKind::Missing;
    if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
    if (S_ISLNK(info.st_mode)) return EntryKind::SymbolicLink;
    if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
    return EntryKind::Other;
}

FileStatus fileStatus(const char* nativePath) {
    struct stat info;
    if (!nativePath || stat(nativePath, &info) != 0) return {PathKind::Missing, 0, 0};
    return {S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::File, int64_t(info.st_mtim.tv_sec),
            int64_t(info.st_size)};
}

bool sameFile(const char* a, const char* b) {
    struct stat infoA, infoB;
    if (stat(a, &infoA) != 0 || stat(b, &infoB) != 0) return false;
    return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

int createFolders(const char* nativePath, unsigned mode) {
    std::string path(nativePath);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Each folder from the top down: a step past a folder that exists already is none.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        // For /a/b/c the loop makes /a, /a/b, then the whole path, as end npos makes substr take
        // all.
        const std::string folder = path.substr(0, end);
        if (::mkdir(folder.c_str(), mode_t(mode)) != 0) {
            const int error = errno;
            if (error != EEXIST) return error;
            // A file where a folder is needed reports ENOTDIR instead of EEXIST.
            if (pathKind(folder.c_str()) != PathKind::Directory) return ENOTDIR;
        }
        if (end == std::string::npos) return 0;
    }
}

int removeEntry(const char* nativePath) { return errorOf(::unlink(nativePath)); }

int renameEntry(const char* from, const char* to) { return errorOf(::rename(from, to)); }

int addPermissions(const char* nativePath, unsigned bits, bool onlyFolder) {
    struct stat status;
    if (::stat(nativePath, &status) != 0) return errno;
    if (onlyFolder && !S_ISDIR(status.st_mode)) return 0;
    // Bits are only added: mode 0640 with bits 0044 becomes 0664.
    return errorOf(::chmod(nativePath, (status.st_mode & 07777) | (bits & 07777)));
}

int setFileTimes(const char* nativePath, int64_t seconds) {
    // Index 0 is the access time, 1 the modification time; nanoseconds are 0.
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    return errorOf(utimensat(AT_FDCWD, nativePath, times, 0));
}

int openRegularFile(const char* nativePath, int flags, unsigned createMode) {
    return openRegularFileAt(AT_FDCWD, nativePath, flags, createMode);
}

int openRegularFileAt(int folder, const char* nativePath, int flags, unsigned createMode) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a peer; it is cleared below once the
    // descriptor is a regular file.
    const int fd = ::openat(folder, nativePath, flags | O_NONBLOCK | O_CLOEXEC, mode_t(createMode));
    if (fd < 0) return -1;
    struct stat status;
    int error = fstat(fd, &status) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(status.st_mode)) error = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
    if (error == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
    if (error == 0) return fd;
    ::close(fd);
    errno = error;
    return -1;
}

int openForAppend(const char* nativePath, unsigned createMode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = openRegularFile(nativePath, O_WRONLY | O_APPEND | O_NOFOLLOW);
        // Only ENOENT leads on to creation; success or any other error, ELOOP for a link included,
        // is returned as is.
        if (fd >= 0 || errno != ENOENT) return fd;
        const int created = openRegularFile(nativePath, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, createMode);
        // EEXIST means another process created the file between the two opens, so the plain open
        // is tried again.
        if (created >= 0 || errno != EEXIST) return created;
    }  // another process created and removed the file each time in between
    return -1;
}

CopyOutcome copyDescriptorContents(int in, int out, char* block, size_t blockBytes,
                                   const std::function<void()>& afterBlock) {
    for (;;) {
        const ssize_t got = readSome(in, block, blockBytes);
        if (got < 0) return {CopyStep::Read, errno};
        if (got == 0) return {CopyStep::Done, 0};
        if (const int error = writeAll(out, block, size_t(got))) return {CopyStep::Write, error};
        if (afterBlock) afterBlock();
    }
}

}  // namespace kqPlatform
