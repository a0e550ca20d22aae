#pragma once
// A small disk for a test: a tmpfs of a given size mounted over a folder (the server's, whose
// disk fills), unmounted when it goes. Only root can mount one: elsewhere `error` says why, and
// the test skips.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

class TmpfsDisk {
public:
    // `size`: tmpfs's, "512k", "2m".
    TmpfsDisk(const QString& folder, const char* size) : path(QFile::encodeName(folder)) {
        const QByteArray options = QByteArrayLiteral("size=") + size;
        if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0) return;
        error = QStringLiteral("no tmpfs can be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
        path.clear();
    }
    ~TmpfsDisk() {
        if (!path.isEmpty()) ::umount2(path.constData(), MNT_DETACH);
    }
    TmpfsDisk(const TmpfsDisk&) = delete;
    TmpfsDisk& operator=(const TmpfsDisk&) = delete;

    QString error;  // empty once mounted

private:
    QByteArray path;  // mounted over, empty where nothing was
};
