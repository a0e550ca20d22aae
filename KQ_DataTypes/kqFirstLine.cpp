#include "kqFirstLine.h"

#include "kqPath.h"
#include "kqPlatformFiles.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

std::optional<QByteArray> kqFirstLineOfFile(const QString& path) {
    const int fd = kqPlatform::openRegularFile(QFile::encodeName(kqNativePath(path)).constData(), O_RDONLY);
    if (fd < 0) return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}
