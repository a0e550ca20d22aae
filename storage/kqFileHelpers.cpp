/*
 * Implements the farm-path file operations on kqPlatform calls, turning each path into native
 * bytes with kqNativeFileName. kqCopyFile checks the source, self-copy and the skip rule.
 * copyBesideAndReplace then writes a temporary copy beside the target in 1 MiB blocks, stamps the
 * source's modification time and renames it over the target. A failure comes back as a CopyOutcome
 * step with an errno, and copyFailureText turns that into text. The existence, move, delete and
 * time operations each make one status or system call.
 */
#include "kqFileHelpers.h"

#include "kqEnvironment.h"
#include "kqOSError.h"
#include "kqPath.h"
#include "kqPlatformFiles.h"
#include "kqStringQt.h"
#include "kqTempFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 1 MiB, allocated once per copy and reused for every block.
constexpr size_t copyBlockBytes = 0x100000;

kqPlatform::FileStatus statusOf(const QString& path) {
    return kqPlatform::fileStatus(kqNativeFileName(path).constData());
}

// Only PathKind::File counts; folders and missing entries give false.
bool isFile(const QString& path) { return statusOf(path).kind == kqPlatform::PathKind::File; }

QString copyFailureText(const kqPlatform::CopyOutcome& outcome, bool namedSteps) {
    using kqPlatform::CopyStep;
    // Fixed texts exist only for the memory and open steps. Any other step, and every failure when
    // namedSteps is false, gives the OS text for outcome.error.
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

// Copies the source into a new file beside the target, made with the source's rights
// from the start, and renames it over the target: whatever stands at the target's name
// (a symbolic link too) is replaced, never written through.
kqPlatform::CopyOutcome copyBesideAndReplace(const QString& source, const QString& target, const _kqTime& sourceTime,
                                             int pauseMs) {
    using kqPlatform::CopyStep;
    const QByteArray nativeSource = kqNativeFileName(source), nativeTarget = kqNativeFileName(target);
    // nothrow new turns a failed allocation into CopyStep::Memory with ENOMEM instead of an
    // exception.
    const std::unique_ptr<char[]> block(new (std::nothrow) char[copyBlockBytes]);
    if (!block) return {CopyStep::Memory, ENOMEM};
    const int in = kqPlatform::openRegularFile(nativeSource.constData(), O_RDONLY);
    if (in < 0) return {CopyStep::OpenSource, errno};
    // A folder, FIFO or device at the target's name is left alone.
    switch (kqPlatform::entryKind(nativeTarget.constData())) {
    // The source descriptor is a plain int, so each early return must close it itself.
    case kqPlatform::EntryKind::Directory: ::close(in); return {CopyStep::OpenTarget, EISDIR};
    case kqPlatform::EntryKind::Other: ::close(in); return {CopyStep::OpenTarget, ENXIO};
    default: break;
    }
    kqTempFile copy;
    if (!copy.createBeside(nativeTarget, nativeSource)) {
        ::close(in);
        return {CopyStep::OpenTarget, copy.error()};
    }
    // kqSleep returns at once for 0 and negative values, so only pauseMs > 0 slows the copy.
    const kqPlatform::CopyOutcome copied = kqPlatform::copyDescriptorContents(in, copy.descriptor(), block.get(),
                                                                             copyBlockBytes, [pauseMs] { kqSleep(pauseMs); });
    ::close(in);
    if (copied.failedStep != CopyStep::Done) return copied;
    // Access and modification time both get the source's whole seconds, with zero nanoseconds. The
    // futimens result is ignored, so a failed stamp does not fail the copy.
    const timespec times[2] = {{time_t(sourceTime.seconds), 0}, {time_t(sourceTime.seconds), 0}};
    ::futimens(copy.descriptor(), times);
    // A failed rename is reported as the Write step, with the temporary file's error.
    if (!copy.moveOver(nativeTarget, nativeSource)) return {CopyStep::Write, copy.error()};
    return {CopyStep::Done, 0};
}

}  // namespace

QByteArray kqNativeFileName(const QString& farmPath) { return QFile::encodeName(kqNativePath(farmPath)); }

bool kqFileExists(const QString& path, _kqTime* mtime, qint64* size) {
    const kqPlatform::FileStatus status = statusOf(path);
    if (status.kind != kqPlatform::PathKind::File) return false;
    // Nothing is written through the pointers when the path is not a file.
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
        // Without skipIfUnchanged, a missing source leaves the target as it is.
        if (skipIfUnchanged) kqDeleteFile(target);
        return QStringLiteral("Source file does not exist.");
    }
    // Deleting the target would delete the source itself.
    if (kqPlatform::sameFile(kqNativeFileName(source).constData(), kqNativeFileName(target).constData()))
        return QString();
    _kqTime targetTime;
    qint64 targetSize = 0;
    // Only time and size are compared: a target of the same size and modification second is kept
    // even if its bytes differ.
    if (skipIfUnchanged && kqFileExists(target, &targetTime, &targetSize) && targetTime == sourceTime &&
        targetSize == sourceSize)
        return QString();
    if (const kqPlatform::CopyOutcome outcome = copyBesideAndReplace(source, target, sourceTime, pauseMs);
        outcome.failedStep != kqPlatform::CopyStep::Done) {
        kqDeleteFile(target);  // a failed copy leaves no target
        // pauseMs >= 0 selects the named-step texts.
        return copyFailureText(outcome, pauseMs >= 0);
    }
    return QString();
}

QString kqCopyFile(const QString& source, const QString& target, int pauseMs) {
    return kqCopyFile(source, target, pauseMs, false);
}

bool kqMoveFile(const QString& source, const QString& target) {
    if (!isFile(source)) return false;
    // renameEntry gives 0 on success. Folders and missing sources are stopped by isFile and never
    // reach it.
    return kqPlatform::renameEntry(kqNativeFileName(source).constData(), kqNativeFileName(target).constData()) == 0;
}

QString kqDeleteFile(const QString& path) {
    const QByteArray native = kqNativeFileName(path);
    const kqPlatform::EntryKind kind = kqPlatform::entryKind(native.constData());
    // Any kind other than a regular file or a link returns empty without a removal call.
    if (kind != kqPlatform::EntryKind::RegularFile && kind != kqPlatform::EntryKind::SymbolicLink) return QString();
    const int error = kqPlatform::removeEntry(native.constData());
    // ENOENT, for an entry gone between the check and the removal, counts as success.
    if (error == 0 || error == ENOENT) return QString();
    return QStringLiteral("Unable to delete file; %1.").arg(kqLastOSError(error).toQString());
}

bool setFileTime(const QString& path, const _kqTime* time) {
    const _kqTime when = time ? *time : _kqTime(true);
    return kqPlatform::setFileTimes(kqNativeFileName(path).constData(), when.seconds) == 0;
}

// Computed in 64 bits: even the largest unsigned input stays far below the quint64 limit. Example:
// seconds 0 gives 116,444,736,000,000,000.
quint64 unixToFileTime(unsigned seconds) { return (quint64(seconds) + 11644473600ull) * 10000000ull; }
