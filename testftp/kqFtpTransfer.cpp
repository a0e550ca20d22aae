// Steps 5 and 6: deleting on the server and uploading.

#include "kqFtpLocalFilter.h"
#include "kqFtpLocalPath.h"
#include "kqFtpNames.h"
#include "kqFtpSync.h"
#include "kqStringQt.h"

#include <QFile>
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

void _kqFTPSync::refuse(const QString& what, const QString& path, const QString& reason) {
    logLine(kqLogWarning, kqlfNone, QStringLiteral("%1; %2; %3!").arg(what, path, reason));
    ++failures;
}

std::optional<QString> _kqFTPSync::checkedRemotePath(const QString& folder, const QString& name) {
    std::optional<QString> path = remotePath(current.fPath, folder, name);
    if (!path)
        refuse(QStringLiteral("Remote path refused"), shownName(folderPath(current.fPath, folder) + name),
               QStringLiteral("it leaves the target folder"));
    return path;
}

bool _kqFTPSync::skipsStep(const QString& heading, bool emulated) {
    logLine(kqLogFtpStep, kqlfNone, heading);
    if (emulated) logLine(kqLogFtpStep, kqlfNone, QStringLiteral("  -- SKIPPED -- SKIPPED -- SKIPPED --"));
    return emulated;
}

bool _kqFTPSync::deleteOldFiles() {
    if (skipsStep(QStringLiteral("Delete old files on FTP..."), dontDelete)) return true;
    session.logReceived = true;
    session.trace = false;

    // Last entry first: a folder's content goes before the folder.
    for (int i = ftpList.count() - 1; i >= 0; --i) {
        const _FtpFileEntry& entry = ftpList[i];
        ++deletionsTried;
        if (const std::optional<QString> path = checkedRemotePath(entry.folder.toQString(), entry.name.toQString())) {
            const QString command = (entry.isDir ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + *path;
            logLine(kqLogFtpDetail, kqlfNone, QStringLiteral("Deleting file on ftp; %1!").arg(command));
            if (session.command(command) != CURLE_OK) {
                logLine(kqLogWarning, kqlfNone,
                        QStringLiteral("Unable to delete file on ftp; %1; %2!").arg(command, session.errorText()));
                ++failures;
                afterFailedTransfer();
            }
        }
        if (transfersStopped()) return false;
    }
    return true;
}

bool _kqFTPSync::copyNewFiles() {
    if (skipsStep(QStringLiteral("Copy new files to FTP..."), dontCopy)) return true;
    closeLocalFile();
    session.logReceived = false;
    session.trace = false;
    const _kqFtpLocalRoot root(current.localFolder);
    const bool uploadsFiles = std::any_of(localList.entries(), localList.entries() + localList.count(),
                                          [](const _FtpFileEntry& entry) { return !entry.isDir; });
    if (!root.isOpen() && uploadsFiles) {
        // Every upload of the plan is counted as not tried.
        logLine(kqLogError, kqlfNoLineBreak,
                QStringLiteral("Unable to read local folder; %1; %2!")
                    .arg(current.localFolder, qt_error_string(root.openError())));
        return false;
    }

    // First entry first: a folder is created before its content.
    for (int i = 0; i < localList.count(); ++i) {
        const _FtpFileEntry& entry = localList[i];
        ++copiesTried;
        if (entry.isDir)
            createFolder(entry);
        else
            uploadFile(root, entry);
        // An unreachable network raises the abort request; a server that stopped
        // answering stops the transfers as well.
        if (transfersStopped()) return false;
    }
    return true;
}

void _kqFTPSync::createFolder(const _FtpFileEntry& entry) {
    const std::optional<QString> path = checkedRemotePath(entry.folder.toQString(), entry.name.toQString());
    if (!path) return;
    logLine(kqLogFtpDetail, kqlfNone, QStringLiteral("create folder; %1!").arg(*path));
    const int result = session.createFolder(*path);
    if (result == CURLE_OK) return;
    logLine(kqLogWarning, kqlfNone,
            QStringLiteral("Unable to create directory on ftp; MKD %1; %2! Error #%3")
                .arg(*path, session.errorText())
                .arg(result));
    ++failures;
    afterFailedTransfer();
}

void _kqFTPSync::uploadFile(const _kqFtpLocalRoot& root, const _FtpFileEntry& entry) {
    const QString localPath = entryPath(current.localFolder, entry);
    // Looked up again as the scan did: what a name leads to may have changed since.
    const _kqFtpLocalItem item = root.lookUp(QFile::encodeName(entryPath(QString(), entry)));
    if (const QString refusal = item.linkRefusal(); !refusal.isEmpty()) {
        refuse(QStringLiteral("Local link refused"), localPath, refusal);
        return;
    }
    if (item.leadsNowhere()) {
        logLine(kqLogWarning, kqlfNone, QStringLiteral("local file does not exist; %1!").arg(localPath));
        ++failures;
        return;
    }
    const std::optional<QString> remote = checkedRemotePath(entry.folder.toQString(), entry.name.toQString());
    if (!remote) return;
    logLine(kqLogFtpDetail, kqlfNone, QStringLiteral("uploading file; %1!").arg(*remote));
    closeLocalFile();
    // Read whole before the server's copy is touched: nothing was deleted for it, and a
    // read error part-way must not leave it cut.
    QByteArray content;
    const int readError = item.readWhole(content, kqFtpMaxFileSize);
    localFile = readError == 0 ? fmemopen(content.data(), size_t(content.size()), "rb") : nullptr;
    if (!localFile) {
        const QString why = qt_error_string(readError ? readError : errno);
        logLine(kqLogError, kqlfNoLineBreak, QStringLiteral("Unable to read local file; %1; %2!").arg(localPath, why));
        ++failures;
        return;
    }
    const int result = session.upload(*remote, localFile);
    closeLocalFile();
    if (result == CURLE_OK) return;
    logLine(kqLogWarning, kqlfNone,
            QStringLiteral("Unable to upload file to ftp; %1; %2! Error #%3")
                .arg(*remote, session.errorText())
                .arg(result));
    ++failures;
    afterFailedTransfer();
}
