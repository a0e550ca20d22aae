#include "kqLockFile.h"

#include "kqEnvironment.h"
#include "kqFileHelpers.h"
#include "kqPlatformEnvironment.h"
#include "kqTime.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int contentCapacity = 500;
constexpr int ownerCapacity = 250;

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Appends as much of the piece as fits the content's capacity.
void appendCut(QByteArray& text, const QByteArray& piece) {
    text += piece.left(contentCapacity - text.size());
}

}  // namespace

QByteArray lockFileContent(const QString& owner) {
    QByteArray ownerBytes;
    for (const QChar c : owner.left(ownerCapacity)) ownerBytes += char(c.unicode() & 0xFF);
    QByteArray text;
    appendCut(text, " File locked by: ");
    appendCut(text, ownerBytes);
    appendCut(text, " Time locked: ");
    const _kqString8_allSize<250> now = _kqTime(true).asKQ8StringMt();
    appendCut(text, QByteArray(now.chars, now.length));
    appendCut(text, "Info: This lock file should only exist a few seconds.");
    for (int i = 0; i < 2 && text.size() < contentCapacity; ++i) text += '\n';
    return text.replace("\n", "\r\n");
}

_lockFile::_lockFile(const QString& path)
    : lockPath(path + QStringLiteral("_lock.txt")), nativePath(kqNativeFileName(lockPath)) {}

_lockFile::~_lockFile() { release(); }

bool _lockFile::create(const int& timeoutMs, QString owner, int* waitedMs) {
    return waitFor(timeoutMs, &owner, waitedMs);
}

bool _lockFile::check(const int& timeoutMs, int* waitedMs) { return waitFor(timeoutMs, nullptr, waitedMs); }

bool _lockFile::exists() const {
    struct stat info;
    return lstat(nativePath.constData(), &info) == 0;
}

bool _lockFile::waitFor(int timeoutMs, const QString* owner, int* waitedMs) {
    const int polls = qMax(1, timeoutMs / pollMs);
    int poll = 0;  // not reset when a creation sends us back to waiting
    for (;;) {
        while (poll < polls && exists()) {
            kqSleep(pollMs);
            ++poll;
        }
        const int waited = poll * pollMs;
        *waitedMs = waited;
        if (exists()) {
            removeIfStale();
            if (exists()) return false;
        }
        if (!owner) return true;
        switch (tryCreate(*owner)) {
        case Attempt::Created: return true;
        case Attempt::TakenByOther: continue;
        case Attempt::Failed: *waitedMs = -waited; return false;
        }
    }
}

_lockFile::Attempt _lockFile::tryCreate(const QString& owner) {
    const int created = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created < 0) {
        if (errno == EEXIST) return Attempt::TakenByOther;
        lastCreationError = errno;
        return Attempt::Failed;
    }
    fd = created;
    lastCreationError = 0;
    // The text only informs people; the lock is the file's existence.
    const QByteArray content = lockFileContent(owner);
    [[maybe_unused]] const ssize_t written = ::write(fd, content.constData(), size_t(content.size()));
    return Attempt::Created;
}

// Removes the lock file when it is stale. It is first renamed aside, so that only the
// file judged stale is deleted: when another program replaced it in between, its fresh
// lock is put back.
void _lockFile::removeIfStale() const {
    struct stat judged;
    if (lstat(nativePath.constData(), &judged) != 0) return;
    if (_kqTime(true).seconds - qint64(judged.st_mtim.tv_sec) < staleSeconds) return;

    const std::string host = kqPlatform::hostName();
    const QByteArray aside = nativePath + '.' + QByteArray(host.data(), qsizetype(host.size())) + '.' +
                             QByteArray::number(qint64(getpid())) + ".stale";
    if (::rename(nativePath.constData(), aside.constData()) != 0) {
        ::unlink(nativePath.constData());  // no room for the other name: delete in place
        return;
    }
    struct stat moved;
    if (lstat(aside.constData(), &moved) == 0 && !sameEntry(moved, judged)) {
        // Another program's fresh lock: back under its name, unless a newer one is there.
        [[maybe_unused]] const int restored = ::link(aside.constData(), nativePath.constData());
    }
    ::unlink(aside.constData());
}

void _lockFile::release() {
    if (fd < 0) return;
    struct stat own, current;
    const bool ownIsKnown = fstat(fd, &own) == 0;
    ::close(fd);
    fd = -1;
    if (!ownIsKnown || lstat(nativePath.constData(), &current) != 0 || !sameEntry(own, current)) return;
    if (::unlink(nativePath.constData()) != 0) kqMoveFile(lockPath, lockPath + QStringLiteral(".none"));
}
