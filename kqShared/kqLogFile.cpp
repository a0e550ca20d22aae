#include "kqLogFile.h"

#include "kqPlatformFiles.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A buffered file writes when this much is waiting, or when a line comes in after a
// quiet spell: only the lines of a burst wait in memory.
constexpr qsizetype bufferedBlock = 64 * 1024;
constexpr qint64 quietSpellMs = 2000;

// Log folders are shared by every account: a symbolic link at the name is not followed,
// a FIFO or device is not opened, and a new file is created exclusively.
int openForAppend(const QByteArray& nativeName) { return kqPlatform::openForAppend(nativeName.constData(), 0666); }

// Puts a newly opened file in place of the one behind fd, keeping fd's number.
bool replaceDescriptor(int fd, int opened) {
    if (opened < 0) return false;
    const bool replaced = ::dup2(opened, fd) >= 0;
    ::close(opened);
    return replaced;
}

}  // namespace

_kqLogfile::_kqLogfile(int64_t sizeLimit, Writing writing)
    : sizeLimit(sizeLimit), everyLine(writing == Writing::EveryLine) {}

_kqLogfile::~_kqLogfile() {
    QMutexLocker lock(&mutex);
    flushLocked();
    if (fd >= 0) ::close(fd);
}

void _kqLogfile::addLog(const QString& text) {
    QByteArray bytes = text.toLatin1();
    if (!bytes.endsWith('\n')) bytes += "\r\n";

    QMutexLocker lock(&mutex);
    if (name.isEmpty()) {
        if (sizeLimit <= 0 || pending.size() + bytes.size() <= sizeLimit) pending += bytes;
        return;
    }
    const bool quiet = !sinceWrite.isValid() || sinceWrite.hasExpired(quietSpellMs);
    pending += bytes;
    if (everyLine || quiet || pending.size() >= bufferedBlock) flushLocked();
}

void _kqLogfile::setLogFileName(const QString& path) {
    QMutexLocker lock(&mutex);
    if (path == name) return;
    flushLocked();
    name = path;
    nativeName = QFile::encodeName(QString(path).replace(u'\\', u'/'));
    // A file in use moves to the new name at once, keeping its descriptor number.
    if (fd >= 0 && !replaceDescriptor(fd, openForAppend(nativeName))) {
        ::close(fd);
        fd = -1;
    }
    flushLocked();
}

QString _kqLogfile::logFileName() const {
    QMutexLocker lock(&mutex);
    return name;
}

bool _kqLogfile::hasLogFileName() const {
    QMutexLocker lock(&mutex);
    return !name.isEmpty();
}

void _kqLogfile::setWriteEveryLine(bool value) {
    QMutexLocker lock(&mutex);
    everyLine = value;
    if (everyLine) flushLocked();
}

bool _kqLogfile::writesEveryLine() const {
    QMutexLocker lock(&mutex);
    return everyLine;
}

bool _kqLogfile::flush() {
    QMutexLocker lock(&mutex);
    return flushLocked();
}

QString _kqLogfile::bufferedText() const {
    QMutexLocker lock(&mutex);
    return QString::fromLatin1(pending);
}

int _kqLogfile::descriptor() const {
    QMutexLocker lock(&mutex);
    return fd;
}

int _kqLogfile::openDescriptor() {
    QMutexLocker lock(&mutex);
    if (!name.isEmpty()) openLocked();
    return fd;
}

QString _kqLogfile::oldFileName(const QString& path) {
    const qsizetype slash = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1) return path + QLatin1String("_old");
    return path.left(dot) + QLatin1String("_old") + path.mid(dot);
}

bool _kqLogfile::flushLocked() {
    if (pending.isEmpty()) return true;
    if (name.isEmpty() || !openLocked()) return keepNewestLocked();
    followMovedFileLocked();
    rotateIfFullLocked(pending.size());
    // One write for the whole block; a short write (a full disk) continues with the rest.
    if (kqPlatform::writeAll(fd, pending.constData(), size_t(pending.size())) != 0) return keepNewestLocked();
    pending.clear();
    sinceWrite.start();
    return true;
}

// A file that cannot be written keeps its newest whole lines, up to the size limit.
bool _kqLogfile::keepNewestLocked() {
    if (sizeLimit > 0 && pending.size() > sizeLimit) {
        const qsizetype lineStart = pending.indexOf('\n', pending.size() - sizeLimit);
        pending.remove(0, lineStart < 0 ? pending.size() : lineStart + 1);
    }
    return false;
}

bool _kqLogfile::openLocked() {
    if (fd < 0) fd = openForAppend(nativeName);
    return fd >= 0;
}

// Another process may have moved the shared file aside (or someone deleted it): then
// write into the file that now has the name. True when the descriptor was replaced.
bool _kqLogfile::followMovedFileLocked() {
    struct stat ours, named;
    if (::fstat(fd, &ours) != 0) return false;
    if (::stat(nativeName.constData(), &named) == 0 && named.st_dev == ours.st_dev && named.st_ino == ours.st_ino)
        return false;
    return replaceDescriptor(fd, openForAppend(nativeName));
}

void _kqLogfile::rotateIfFullLocked(int64_t incoming) {
    if (sizeLimit <= 0) return;
    struct stat current;
    if (::fstat(fd, &current) != 0 || current.st_size == 0 || current.st_size + incoming <= sizeLimit) return;

    // Processes sharing the file take turns here; the one that comes second finds the
    // file already moved and follows it instead of moving the new one over the old.
    ::flock(fd, LOCK_EX);
    if (followMovedFileLocked()) return;  // the lock went with the old descriptor
    const QByteArray oldName = QFile::encodeName(oldFileName(QFile::decodeName(nativeName)));
    if (std::rename(nativeName.constData(), oldName.constData()) != 0 ||
        !replaceDescriptor(fd, openForAppend(nativeName)))
        ::flock(fd, LOCK_UN);
}
