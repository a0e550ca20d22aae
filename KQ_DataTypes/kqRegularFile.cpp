/*
 * Each function gets a descriptor from kqPlatform::openRegularFile and hands it to a QFile or a C
 * stream. When that handover fails, the descriptor is closed here, and the caller still sees the
 * errno of the failed handover.
 */
#include "kqRegularFile.h"

#include "kqPlatformFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool openInto(int fd, QFile& file, QIODevice::OpenMode mode) {
    if (fd < 0) return false;
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle)) return true;
    // close may change errno, so the handover's reason is saved first and restored after the
    // close.
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return false;
}

}  // namespace

bool kqOpenRegularFileForRead(const QByteArray& nativePath, QFile& file, QIODevice::OpenMode extraMode) {
    return openInto(kqPlatform::openRegularFile(nativePath.constData(), O_RDONLY), file, QIODevice::ReadOnly | extraMode);
}

bool kqOpenRegularFileForWrite(const QByteArray& nativePath, QFile& file) {
    const int fd = kqPlatform::openRegularFile(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
    return openInto(fd, file, QIODevice::WriteOnly);
}

std::FILE* kqOpenRegularFileStream(const QByteArray& nativePath) {
    const int fd = kqPlatform::openRegularFile(nativePath.constData(), O_RDONLY);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream) return stream;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return nullptr;
}
