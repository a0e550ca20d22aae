#include "kqTempFile.h"

#include "kqAccessControl.h"
#include "kqEnvironment.h"
#include "kqPlatformFiles.h"

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int nameAttempts = 100;
constexpr qint64 copyBlockBytes = 1 << 20;

QByteArray randomSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char& c : suffix) c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return suffix;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool kqTempFile::fail() {
    lastError = errno;
    return false;
}

bool kqTempFile::create(const QByteArray& nativeFolder, const QByteArray& prefix, mode_t mode) {
    remove();
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const QByteArray candidate = nativeFolder + '/' + prefix + randomSuffix();
        fd = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            nativePath = candidate;
            return true;
        }
        if (errno != EEXIST) return fail();
    }
    return fail();
}

bool kqTempFile::createBeside(const QByteArray& nativeTarget, mode_t mode) {
    const QByteArray name = nativeTarget.mid(nativeTarget.lastIndexOf('/') + 1);
    return create(kqNativeFolderOf(nativeTarget), '.' + name + ".new.", mode);
}

bool kqTempFile::write(const char* data, qint64 size) {
    if (size <= 0) return true;
    const int error = kqPlatform::writeAll(fd, data, size_t(size));
    if (error != 0) lastError = error;
    return error == 0;
}

bool kqTempFile::copyFrom(const QByteArray& nativeSource) {
    const int source = ::open(nativeSource.constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return fail();
    QByteArray block(copyBlockBytes, Qt::Uninitialized);
    const kqPlatform::CopyOutcome copied =
        kqPlatform::copyDescriptorContents(source, fd, block.data(), size_t(block.size()), nullptr);
    ::close(source);
    if (copied.failedStep == kqPlatform::CopyStep::Done) return true;
    lastError = copied.error;
    return false;
}

bool kqTempFile::moveOver(const QByteArray& nativeTarget) {
    if (fd < 0) {
        lastError = EBADF;
        return false;
    }
    if (::fsync(fd) != 0) return fail();
    kqCopyAccessRights(nativeTarget, fd);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail();
    if (::rename(nativePath.constData(), nativeTarget.constData()) != 0) return fail();
    nativePath.clear();
    syncFolder(kqNativeFolderOf(nativeTarget));
    return true;
}

void kqTempFile::remove() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!nativePath.isEmpty()) ::unlink(nativePath.constData());
    nativePath.clear();
}

QByteArray kqReplacementTarget(const QByteArray& nativePath) {
    struct stat info;
    if (lstat(nativePath.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return nativePath;
    char* resolved = realpath(nativePath.constData(), nullptr);
    if (!resolved) return nativePath;
    const QByteArray target(resolved);
    std::free(resolved);
    return target;
}

QByteArray kqNativeFolderOf(const QByteArray& nativePath) {
    const qsizetype slash = nativePath.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : nativePath.left(slash);
}

QString kqTempFolder() {
    for (const char* variable : {"TEMP", "TMPDIR"}) {
        const QString folder = kqGetEnvironmentVariable(QString::fromLatin1(variable));
        if (!folder.isEmpty()) return folder;
    }
    return QStringLiteral("/tmp");
}
