#include "kqFileHelpers.h"

#include "kqEnvironment.h"
#include "kqOSError.h"
#include "kqPath.h"
#include "kqPlatformFiles.h"
#include "kqStringQt.h"

#include <QFile>
#include <cerrno>

namespace {

constexpr size_t copyBlockBytes = 0x100000;

kqPlatform::FileStatus statusOf(const QString& path) {
    return kqPlatform::fileStatus(kqNativeFileName(path).constData());
}

bool isFile(const QString& path) { return statusOf(path).kind == kqPlatform::PathKind::File; }

QString copyFailureText(const kqPlatform::CopyOutcome& outcome, bool namedSteps) {
    using kqPlatform::CopyStep;
    if (namedSteps) {
        switch (outcome.failedStep) {
        case CopyStep::Memory: return QStringLiteral("No memory left.");
        case CopyStep::OpenSource: return QStringLiteral("Unable to open input file.");
        case CopyStep::OpenTarget: return QStringLiteral("Unable to open output file.");
        default: break;
        }
    }
    return kqLastOSError(outcome.error).toQString();
}

}  // namespace

QByteArray kqNativeFileName(const QString& farmPath) { return QFile::encodeName(kqNativePath(farmPath)); }

bool kqFileExists(const QString& path, _kqTime* mtime, qint64* size) {
    const kqPlatform::FileStatus status = statusOf(path);
    if (status.kind != kqPlatform::PathKind::File) return false;
    if (mtime) mtime->setSeconds(status.modifiedSeconds);
    if (size) *size = status.size;
    return true;
}

bool kqFileExists(const _kqString<500>& path, _kqTime* mtime, qint64* size) {
    return kqFileExists(path.toQString(), mtime, size);
}

bool fileExists8(const _kqString8_allSize<500>& path) { return isFile(path.toQString()); }

QString kqCopyFile(const QString& source, const QString& target, int pauseMs, bool skipIfUnchanged) {
    _kqTime sourceTime;
    qint64 sourceSize = 0;
    if (!kqFileExists(source, &sourceTime, &sourceSize)) {
        if (skipIfUnchanged) kqDeleteFile(target);
        return QStringLiteral("Source file does not exist.");
    }
    // Deleting the target would delete the source itself.
    if (kqPlatform::sameFile(kqNativeFileName(source).constData(), kqNativeFileName(target).constData()))
        return QString();
    _kqTime targetTime;
    qint64 targetSize = 0;
    if (skipIfUnchanged && kqFileExists(target, &targetTime, &targetSize) && targetTime == sourceTime &&
        targetSize == sourceSize)
        return QString();
    if (const QString error = kqDeleteFile(target); !error.isEmpty()) return error;

    const kqPlatform::CopyOutcome outcome = kqPlatform::copyFileContents(
        kqNativeFileName(source).constData(), kqNativeFileName(target).constData(), copyBlockBytes,
        [pauseMs] { kqSleep(pauseMs); });
    if (outcome.failedStep != kqPlatform::CopyStep::Done) {
        const QString error = copyFailureText(outcome, pauseMs >= 0);
        if (outcome.failedStep == kqPlatform::CopyStep::Read || outcome.failedStep == kqPlatform::CopyStep::Write)
            kqDeleteFile(target);
        return error;
    }
    setFileTime(target, &sourceTime);
    return QString();
}

QString kqCopyFile(const QString& source, const QString& target, int pauseMs) {
    return kqCopyFile(source, target, pauseMs, false);
}

bool kqMoveFile(const QString& source, const QString& target) {
    if (!isFile(source)) return false;
    return kqPlatform::renameEntry(kqNativeFileName(source).constData(), kqNativeFileName(target).constData()) == 0;
}

QString kqDeleteFile(const QString& path) {
    const QByteArray native = kqNativeFileName(path);
    const kqPlatform::EntryKind kind = kqPlatform::entryKind(native.constData());
    if (kind != kqPlatform::EntryKind::RegularFile && kind != kqPlatform::EntryKind::SymbolicLink) return QString();
    const int error = kqPlatform::removeEntry(native.constData());
    if (error == 0 || error == ENOENT) return QString();
    return QStringLiteral("Unable to delete file; %1.").arg(kqLastOSError(error).toQString());
}

bool setFileTime(const QString& path, const _kqTime* time) {
    const _kqTime when = time ? *time : _kqTime(true);
    return kqPlatform::setFileTimes(kqNativeFileName(path).constData(), when.seconds) == 0;
}

quint64 unixToFileTime(unsigned seconds) { return (quint64(seconds) + 11644473600ull) * 10000000ull; }
