// The file side of the INI store: reading under the lock file, the working copy,
// saving with history, CommonData and backups, and the replacement of the file.

#include "kqIniSettings.h"

#include "kqFileHelpers.h"
#include "kqFilePathText.h"
#include "kqOSError.h"
#include "kqPath.h"
#include "kqRegularFile.h"
#include "kqStringQt.h"
#include "kqTempFile.h"
#include "kqText.h"
#include "kqTime.h"

#include <QFile>
#include <cerrno>
#include <unistd.h>

namespace {

constexpr int backupCount = 5;  // _save1 .. _save5 besides _save0
constexpr int copyBlockBytes = 4096;
constexpr int commonDataGapLimit = 11;  // so many missing keys in a row end the list
// After a copy through the working copy the file ends with ten CR LF blank triples.
const QByteArray workingCopyTrailer = QByteArray("\r\n ").repeated(10);

// A settings file is a few kilobytes; one beyond this is no settings file to hold in memory.
constexpr qint64 maxFileBytes = 64 << 20;

QString osErrorText(int error) { return kqLastOSError(error).toQString(); }

QString tooLargeText(qint64 size) {
    return QStringLiteral("File too large (%1 bytes, at most %2)").arg(size).arg(maxFileBytes);
}

_kqString8_allSize<100> historyKey(int index) { return kqIniNumberedKey("save", index, 2); }

_kqString8_allSize<100> commonDataKey(int index) { return kqIniNumberedKey("sc", index, 3); }

}  // namespace

void _iniSettings::startCall() {
    errors.clear();
    warnings.clear();
}

void _iniSettings::addInfo(const QString& line) {
    information += line + u'\n';
    warnings += line + u'\n';
}

bool _iniSettings::openForRead(const int& timeoutMs, const bool& localCopyWanted) {
    return read(timeoutMs, localCopyWanted, false);
}

bool _iniSettings::openForWrite(const int& timeoutMs, const bool&) {
    if (!kqFileExists(filePath, nullptr, nullptr)) {
        startCall();
        return true;
    }
    return read(timeoutMs, true, true);
}

bool _iniSettings::close() {
    releaseLock();
    return true;
}

void _iniSettings::releaseLock() {
    if (lock) lock->release();
    lock.reset();
}

bool _iniSettings::read(int timeoutMs, bool localCopyWanted, bool writeMode) {
    startCall();
    lockWaited = 0;
    commonDataDirty = false;
    if (timeoutMs > 0 && !takeLock(timeoutMs, writeMode)) return false;
    clear();
    skippedRead = {};
    const auto failed = [&](const QString& reason, const QString& path) {
        errors += QStringLiteral("Unable to open file: ") + reason + QStringLiteral(": '") + path + QStringLiteral("'\n");
        releaseLock();
        workingCopy.reset();
        return false;
    };
    if (const QString refusal = refusalToRead(); !refusal.isEmpty()) return failed(refusal, filePath);
    verifyLocalIniFileSetting(localCopyWanted, true);

    QFile file;
    QByteArray content;
    if (!kqOpenRegularFileForRead(kqNativeFileName(readPath), file)) return failed(qt_error_string(errno), readPath);
    if (file.size() > maxFileBytes) return failed(tooLargeText(file.size()), readPath);
    content = file.readAll();
    if (file.error() != QFileDevice::NoError) return failed(file.errorString(), readPath);
    file.close();
    workingCopy.reset();
    // A writer keeps its lock until its save; a reader holds none.
    if (!writeMode) releaseLock();

    takeContent(content);
    if (const QString warning = skippedLinesWarning(skippedRead, filePath); !warning.isEmpty()) addInfo(warning);
    return true;
}

const kqIniSkippedLines& _iniSettings::takeContent(const QByteArray& content) {
    skippedRead = parseIniText(content);
    readHistoryAndVersion();
    current = &tree;
    readCommonData();
    return skippedRead;
}

// Why the settings file is not to be read (and copied) at all; empty when it may be.
QString _iniSettings::refusalToRead() const {
    qint64 size = 0;
    if (kqFileExists(filePath, nullptr, &size) && size > maxFileBytes) return tooLargeText(size);
    return QString();
}

// False when the read must end: in write mode when the lock cannot be taken. A reader
// only notes a lock that stays.
bool _iniSettings::takeLock(int timeoutMs, bool writeMode) {
    releaseLock();
    lock = std::make_unique<_lockFile>(filePath);
    const bool free = writeMode ? lock->create(timeoutMs, QString(), &lockWaited) : lock->check(timeoutMs, &lockWaited);
    if (!free) {
        const int creationError = lock->creationError();
        if (creationError == ENAMETOOLONG)
            errors += QStringLiteral("The lock file path for ") + filePath + QStringLiteral(" is too long!\n");
        else if (creationError != 0 || lockWaited < 0)
            errors += QStringLiteral("You do not have the rights to %1 lock file for ")
                          .arg(writeMode ? QStringLiteral("create") : QStringLiteral("check")) +
                      filePath + QStringLiteral("!\n");
        else
            errors += filePath + QStringLiteral(" is locked!\n");
    }
    if (!writeMode) addInfo(QStringLiteral("Lock took ") + msToSecondsText(lockWaited, false));
    if (free || !writeMode) return true;
    lock.reset();
    return false;
}

// Decides between a private working copy and direct access. copyTheFile: the copy gets
// the file's content (for reading); a save only needs the new file.
void _iniSettings::verifyLocalIniFileSetting(bool wanted, bool copyTheFile) {
    qint64 size = 0;
    const bool exists = kqFileExists(filePath, nullptr, &size);
    localCopy = exists && wanted;
    addInfo(QStringLiteral("verifyLocalIniFileSetting  requested:") + bool2str(wanted, true) + QStringLiteral("   set:") +
            bool2str(localCopy, true) + u' ' + readPath);
    workingCopy.reset();
    if (localCopy) {
        auto copy = std::make_unique<kqTempFile>();
        const bool made = copy->createForThisProcess(kqNativeFileName(workingCopyFolder), QFile::encodeName(workingCopyName + u'.'), 0600) &&
                          (!copyTheFile || copy->copyFrom(kqNativeFileName(filePath)));
        if (made) {
            workingCopy = std::move(copy);
        } else {
            localCopy = false;
            addInfo(QStringLiteral("No local copy (") + workingCopyFolder + u'/' + workingCopyName +
                    QStringLiteral("), copy error: ") + osErrorText(copy->error()));
        }
    }
    if (localCopy) {
        readPath = QFile::decodeName(workingCopy->path());
        addInfo(QStringLiteral("Local copy, file size ") + QString::number(size));
    } else {
        readPath = filePath;
        addInfo(QStringLiteral("Direct read, file size ") + QString::number(exists ? size : 0));
    }
}

void _iniSettings::readHistoryAndVersion() {
    historyFound = false;
    current = &tree;
    beginGroup(QStringLiteral("Modified"));
    for (int i = 0; i < historyLines; ++i) {
        const QVariant line = value(historyKey(i));
        history[i] = line.toString();
        historyFound |= line.isValid();
    }
    versionRead = -1;
    if (const QVariant version = value(QStringLiteral("version")); version.isValid()) versionRead = version.toInt();
}

void _iniSettings::readCommonData() {
    commonEntries.clear();
    commonDataChanged = false;
    current = &tree;
    beginGroup(QStringLiteral("CommonData"));
    int missingInRow = 0;
    for (int i = 0;; ++i) {
        const QVariant entry = value(commonDataKey(i));
        if (!entry.isValid()) {
            if (++missingInRow == commonDataGapLimit) break;
            commonEntries.append({0, QString()});  // keeps the indexes of the entries after a gap
            continue;
        }
        missingInRow = 0;
        const QString text = entry.toString();
        if (text.size() > 4 && text.at(4) == u':') commonEntries.append({text.left(4).trimmed().toInt(), text.mid(5).trimmed()});
    }
    endGroup(false);
}

QString _iniSettings::historyLine() const {
    const _kqString8_allSize<250> now = _kqTime(true).asKQ8StringMt();
    return now.toQString() + QStringLiteral("  ") + user.rightJustified(17) + u' ' + program.rightJustified(17) +
           QStringLiteral("  ") + QString(text).remove(u' ').leftJustified(35) + QStringLiteral("     ");
}

void _iniSettings::writeHistoryAndVersion(int version) {
    current = &tree;
    beginGroup(QStringLiteral("Modified"));
    setValue(historyKey(0), historyLine());
    for (int i = 1; i < historyLines; ++i) setValue(historyKey(i), history[i - 1]);
    const int written = version >= 0 ? version : (versionRead > 0 ? versionRead : 0);
    setValue(QStringLiteral("version"), QString::number(written));
    current = &tree;
}

void _iniSettings::writeCommonData() {
    current = &tree;
    beginGroup(QStringLiteral("CommonData"));
    for (int i = 0; i < commonEntries.size(); ++i) {
        const CommonDataEntry& entry = commonEntries[i];
        if (entry.number < 1 && entry.text.isEmpty())
            remove(commonDataKey(i).toQString());
        else
            setValue(commonDataKey(i), QStringLiteral("%1:  ").arg(entry.number, 4) + entry.text);
    }
    endGroup(false);
}

// <folder>z_<base>_save<n><extension>; a file name without an extension gives none.
QString _iniSettings::backupName(int number) const {
    const QString path = toBackslashes(filePath);
    const QString extension = fileExtension(path);
    return kqGetDirName(path, u'\\') + QStringLiteral("z_") + kqGetFileNameBase(path) + QStringLiteral("_save") +
           QString::number(number) + (extension == path ? QString() : extension);
}

// _save1 becomes _save2 and so on; the oldest goes, and _save1 is the file as it is now.
// Failures are not reported: the backups are a courtesy.
void _iniSettings::rotateBackups() {
    kqDeleteFile(backupName(backupCount));
    for (int n = backupCount - 1; n >= 1; --n) kqMoveFile(backupName(n), backupName(n + 1));
    kqCopyFile(filePath, backupName(1), -1);
}

bool _iniSettings::save(const int& version, const bool& releaseLockAfter) {
    startCall();
    writeHistoryAndVersion(version);
    if (commonDataChanged || commonDataDirty) writeCommonData();
    rotateBackups();
    verifyLocalIniFileSetting(localCopy, false);
    const bool written = writeFile();
    workingCopy.reset();
    if (!written) return false;
    if (releaseLockAfter) releaseLock();
    kqCopyFile(filePath, backupName(0), -1);
    return true;
}

bool _iniSettings::failToWrite(int error) {
    errors += osErrorText(error) + QStringLiteral(": '") + filePath + QStringLiteral("'\n");
    releaseLock();
    return false;
}

// Writes the tree into a new file beside the settings file (through the working copy
// when there is one) and moves it over the settings file.
bool _iniSettings::writeFile() {
    const QByteArray target = kqReplacementTarget(kqNativeFileName(filePath));
    const QByteArray content = writeIniText();
    kqTempFile replacement;
    const auto createReplacement = [&] { return replacement.createBeside(target); };
    if (localCopy) {
        if (!workingCopy->write(content)) return failToWrite(workingCopy->error());
        if (!createReplacement()) {
            errors += QStringLiteral("Error while opening ") + filePath + u'!' + osErrorText(replacement.error()) + u'\n';
            return false;
        }
        if (!copyWorkingCopyInto(replacement)) return false;
    } else if (!createReplacement() || !replacement.write(content)) {
        return failToWrite(replacement.error());
    }
    if (!replacement.moveOver(target)) {
        errors += QStringLiteral("Error while replacing ") + filePath + QStringLiteral("! ") +
                  osErrorText(replacement.error()) + u'\n';
        return false;
    }
    return true;
}

// Reads the working copy back through its own descriptor: its name is not opened again.
bool _iniSettings::copyWorkingCopyInto(kqTempFile& replacement) {
    QFile source;
    if (::lseek(workingCopy->descriptor(), 0, SEEK_SET) != 0 ||
        !source.open(workingCopy->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        errors += QStringLiteral("Error while opening ") + readPath + QStringLiteral("! ") + source.errorString() + u'\n';
        return false;
    }
    const auto writeFailure = [&] {
        errors += QStringLiteral("Failure to write block ") + filePath + QStringLiteral("  ") +
                  osErrorText(replacement.error()) + QStringLiteral("!\n");
        return false;
    };
    char block[copyBlockBytes];
    qint64 copied = 0;
    for (qint64 got; (got = source.read(block, copyBlockBytes)) > 0; copied += got)
        if (!replacement.write(block, got)) return writeFailure();
    if (copied != source.size()) {
        errors += QStringLiteral("Failure to read block ") + readPath + QStringLiteral("  ") + source.errorString() +
                  QStringLiteral("!\n");
        return false;
    }
    return replacement.write(workingCopyTrailer) || writeFailure();
}
