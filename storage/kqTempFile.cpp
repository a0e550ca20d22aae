/*
 * Makes temporary files under exclusive random names, fills them by writing or by copying, and
 * then either renames them over a target or deletes them. create is the core step: it tries random
 * names until one is new. createForThisProcess and createBeside first sweep away leftovers (files
 * of dead processes, or "beside" files an hour old) and then call create. An object holds the open
 * descriptor and the path until moveOver renames the file or remove deletes it. Every failing step
 * stores its errno in lastError.
 */
#include "kqTempFile.h"

#include "kqAccessControl.h"
#include "kqEnvironment.h"
#include "kqPlatformFiles.h"

#include <QRandomGenerator>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 62 letters over 6 places give about 5.7e10 suffixes, so 100 clashes in a row point to something
// other than chance.
constexpr int nameAttempts = 100;
constexpr qint64 copyBlockBytes = 1 << 20;
constexpr int suffixLength = 6;
// A ".new." file beside a target is taken as abandoned once its modification time is an hour old.
constexpr qint64 staleSeconds = 3600;
// The limit counts every entry read, matching or not, which bounds the time a sweep takes on a
// huge folder; entries beyond it are left alone.
constexpr int leftoverScanLimit = 100000;  // folder entries looked at per scan

QByteArray randomSuffix() {
    // The size excludes the terminating NUL, so bounded(62) picks among exactly the 62 letters and
    // digits.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(suffixLength, Qt::Uninitialized);
    for (char& c : suffix) c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return suffix;
}

// Syncing the folder makes a finished rename durable. If the folder cannot be opened, the sync is
// skipped and no error is reported.
void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The rest must be exactly six letters or digits followed by the end: "AbC123" passes, while
// "AbC12" and "AbC1234" fail.
bool isRandomSuffix(const char* text) {
    for (int i = 0; i < suffixLength; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i]))) return false;
    return text[suffixLength] == '\0';
}

// The process id of "<digits>.<suffix>", 0 when the text is not of that form.
pid_t processOfName(const char* text) {
    pid_t pid = 0;
    const char* c = text;
    // At most 10 digits are read. "4321.AbC123" gives 4321; "x.AbC123" gives 0 because no digit
    // came before the dot.
    for (; *c >= '0' && *c <= '9' && c - text < 10; ++c) pid = pid * 10 + (*c - '0');
    if (c == text || *c != '.' || !isRandomSuffix(c + 1)) return 0;
    return pid;
}

// Signal 0 only tests for the process. ESRCH means it does not exist, while EPERM means it exists
// under another account and so counts as alive. A pid of 0 (a name that did not parse) is never
// taken as gone.
bool processIsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Deletes the regular files of this account in the folder whose names are prefix + a
// rest that isLeftover accepts (given the rest and the file's status).
template <class Judge>
void removeLeftovers(const QByteArray& nativeFolder, const QByteArray& prefix, Judge isLeftover) {
    DIR* folder = ::opendir(nativeFolder.constData());
    if (!folder) return;
    const int folderFd = ::dirfd(folder);
    int looked = 0;
    for (const dirent* entry; looked < leftoverScanLimit && (entry = ::readdir(folder)); ++looked) {
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0) continue;
        struct stat status;
        // Links, folders and other accounts' files are skipped, so a sweep deletes only this
        // account's own regular files.
        if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid() || !isLeftover(entry->d_name + prefix.size(), status))
            continue;
        ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(folder);
}

// A missing or non-regular file gives 0666. Masking with 0777 drops the setuid, setgid and sticky
// bits; open then also applies the umask.
mode_t permissionsOf(const QByteArray& nativePath) {
    struct stat status;
    if (::stat(nativePath.constData(), &status) != 0 || !S_ISREG(status.st_mode)) return 0666;
    return status.st_mode & 0777;
}

}  // namespace

// Reads errno, so callers return fail() right after the failing call, before anything else can
// change it.
bool kqTempFile::fail() {
    lastError = errno;
    return false;
}

bool kqTempFile::create(const QByteArray& nativeFolder, const QByteArray& prefix, unsigned mode) {
    // Any file this object still holds is closed and deleted first, so one object never owns two
    // files.
    remove();
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const QByteArray candidate = nativeFolder + '/' + prefix + randomSuffix();
        fd = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
        if (fd >= 0) {
            nativePath = candidate;
            return true;
        }
        // Only a name clash leads to another try; any other error ends at once. After the last
        // try, lastError is EEXIST.
        if (errno != EEXIST) return fail();
    }
    return fail();
}

bool kqTempFile::createForThisProcess(const QByteArray& nativeFolder, const QByteArray& prefix, unsigned mode) {
    removeLeftovers(nativeFolder, prefix,
                    [](const char* rest, const struct stat&) { return processIsGone(processOfName(rest)); });
    // The names become prefix + pid + "." + suffix. For example, prefix "kq" and pid 4321 give
    // "kq4321.AbC123", whose rest "4321.AbC123" is what processOfName parses in later sweeps.
    return create(nativeFolder, prefix + QByteArray::number(qint64(::getpid())) + '.', mode);
}

bool kqTempFile::createBeside(const QByteArray& nativeTarget, const QByteArray& rightsSource) {
    // With no slash, lastIndexOf returns -1 and mid(0) keeps the whole path as the name.
    const QByteArray name = nativeTarget.mid(nativeTarget.lastIndexOf('/') + 1);
    const QByteArray folder = kqNativeFolderOf(nativeTarget);
    // For the target "/d/a.ini", the file becomes "/d/.a.ini.new.AbC123", a hidden name in the
    // target's own folder, so the rename stays within one file system.
    const QByteArray prefix = '.' + name + ".new.";
    const time_t now = ::time(nullptr);
    removeLeftovers(folder, prefix, [now](const char* rest, const struct stat& status) {
        return isRandomSuffix(rest) && now - status.st_mtim.tv_sec >= staleSeconds;
    });
    // Permissions come from rightsSource when one is given, else from the target itself; a target
    // that does not exist yet gives 0666.
    return create(folder, prefix, permissionsOf(rightsSource.isEmpty() ? nativeTarget : rightsSource));
}

bool kqTempFile::write(const char* data, qint64 size) {
    // A zero or negative size writes nothing and counts as success.
    if (size <= 0) return true;
    const int error = kqPlatform::writeAll(fd, data, size_t(size));
    if (error != 0) lastError = error;
    return error == 0;
}

bool kqTempFile::copyFrom(const QByteArray& nativeSource) {
    const int source = kqPlatform::openRegularFile(nativeSource.constData(), O_RDONLY);
    if (source < 0) return fail();
    QByteArray block(copyBlockBytes, Qt::Uninitialized);
    const kqPlatform::CopyOutcome copied =
        kqPlatform::copyDescriptorContents(source, fd, block.data(), size_t(block.size()), nullptr);
    ::close(source);
    // Only a copy that reached Done succeeds; otherwise the error of the failed step is kept. The
    // 1 MiB block is the copy's only buffer.
    if (copied.failedStep == kqPlatform::CopyStep::Done) return true;
    lastError = copied.error;
    return false;
}

bool kqTempFile::moveOver(const QByteArray& nativeTarget, const QByteArray& rightsSource) {
    // EBADF reports that no file is held: none was created, or it was already moved or removed.
    if (fd < 0) {
        lastError = EBADF;
        return false;
    }
    // The data reaches the disk before the rename, so the target's name never points at a file
    // whose content is not yet written.
    if (::fsync(fd) != 0) return fail();
    kqCopyAccessRights(rightsSource.isEmpty() ? nativeTarget : rightsSource, fd);
    const int closed = ::close(fd);
    // The descriptor is cleared before its result is checked, so remove never closes it twice. The
    // path is kept, so after a failure remove still deletes the temporary file.
    fd = -1;
    if (closed != 0) return fail();
    if (::rename(nativePath.constData(), nativeTarget.constData()) != 0) return fail();
    // After the rename the temporary name no longer exists; clearing it keeps remove from deleting
    // a file later created under that name.
    nativePath.clear();
    syncFolder(kqNativeFolderOf(nativeTarget));
    return true;
}

void kqTempFile::remove() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    // The file is deleted even when no descriptor is open, as after a failed close in moveOver.
    if (!nativePath.isEmpty()) ::unlink(nativePath.constData());
    nativePath.clear();
}

QByteArray kqReplacementTarget(const QByteArray& nativePath) {
    struct stat info;
    // A missing path or one that is not a link is returned unchanged, so the file at that path
    // itself is replaced.
    if (lstat(nativePath.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return nativePath;
    // Only a link of this account or of root leads elsewhere: another account's link in a
    // shared folder would choose which file this process replaces.
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return nativePath;
    // realpath follows every link and resolves relative parts. If it fails, for example on a
    // dangling link, the link's own path is kept. The buffer comes from malloc and is freed here.
    char* resolved = realpath(nativePath.constData(), nullptr);
    if (!resolved) return nativePath;
    const QByteArray target(resolved);
    std::free(resolved);
    return target;
}

QByteArray kqNativeFolderOf(const QByteArray& nativePath) {
    const qsizetype slash = nativePath.lastIndexOf('/');
    // "a.ini" gives ".", "/a.ini" gives "/", and "/d/a.ini" gives "/d".
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : nativePath.left(slash);
}

QString kqTempFolder() {
    // TEMP is checked before TMPDIR, and an unset or empty variable is skipped; if neither gives a
    // folder, "/tmp" is used.
    for (const char* variable : {"TEMP", "TMPDIR"}) {
        const QString folder = kqGetEnvironmentVariable(QString::fromLatin1(variable));
        if (!folder.isEmpty()) return folder;
    }
    return QStringLiteral("/tmp");
}
