#include "kqRegularFile.h"

#include "kqPlatformFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool kqOpenRegularFileForRead(const QByteArray& nativePath, QFile& file, QIODevice::OpenMode extraMode) {
    const int fd = kqPlatform::openRegularFile(nativePath.constData(), O_RDONLY);
    if (fd < 0) return false;
    if (file.open(fd, QIODevice::ReadOnly | extraMode, QFileDevice::AutoCloseHandle)) return true;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return false;
}
