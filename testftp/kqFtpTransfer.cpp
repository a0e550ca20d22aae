// Steps 5 and 6: deleting on the server and uploading.

#include "kqFtpSync.h"
#include "kqFtpText.h"
#include "kqRegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <curl/curl.h>

bool _kqFTPSync::refuseLineBreak(const QString& path) {
    if (!hasLineBreak(path)) return false;
    QString shown = path;
    shown.replace(u'\r', QLatin1StringView("\\r")).replace(u'\n', QLatin1StringView("\\n"));
    logLine(2, 0, QStringLiteral("Name with a line break refused; %1!").arg(shown));
    ++failures;
    return true;
}

bool _kqFTPSync::skipsStep(const QString& heading, bool emulated) {
    logLine(23, 0, heading);
    if (emulated) logLine(23, 0, QStringLiteral("  -- SKIPPED -- SKIPPED -- SKIPPED --"));
    return emulated;
}

bool _kqFTPSync::deleteOldFiles() {
    if (skipsStep(QStringLiteral("Delete old files on FTP..."), dontDelete)) return true;
    logReceived = true;
    curl_easy_setopt(curlHandle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curlHandle, CURLOPT_UPLOAD, 0L);

    // Last entry first: a folder's content goes before the folder.
    for (int i = ftpList.count() - 1; i >= 0; --i) {
        const _FtpFileEntry& entry = ftpList[i];
        const QString path = entryPath(current.fPath, entry);
        if (!refuseLineBreak(path)) {
            const QString command = (entry.isDir ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + path;
            logLine(24, 0, QStringLiteral("Deleting file on ftp; %1!").arg(command));
            if (sendCommand(command) != CURLE_OK) {
                logLine(2, 0, QStringLiteral("Unable to delete file on ftp; %1; %2!").arg(command, errorText()));
                ++failures;
            }
        }
        if (abortRequested) return false;
    }
    return true;
}

bool _kqFTPSync::copyNewFiles() {
    if (skipsStep(QStringLiteral("Copy new files to FTP..."), dontCopy)) return true;
    closeLocalFile();
    logReceived = false;
    curl_easy_setopt(curlHandle, CURLOPT_VERBOSE, 0L);

    // First entry first: a folder is created before its content.
    for (int i = 0; i < localList.count(); ++i) {
        const _FtpFileEntry& entry = localList[i];
        if (entry.isDir)
            createFolder(entry);
        else
            uploadFile(entry);
        // An unreachable network raises the abort request too.
        if (abortRequested) return false;
    }
    return true;
}

void _kqFTPSync::createFolder(const _FtpFileEntry& entry) {
    const QString path = entryPath(current.fPath, entry);
    logLine(24, 0, QStringLiteral("create folder; %1!").arg(path));
    if (refuseLineBreak(path)) return;
    const QString command = QStringLiteral("MKD ") + path;
    const int result = sendCommand(command);
    if (result == CURLE_OK) return;
    logLine(2, 0, QStringLiteral("Unable to create directory on ftp; %1; %2! Error #%3").arg(command, errorText()).arg(result));
    ++failures;
    abortIfNetworkUnreachable();
}

void _kqFTPSync::uploadFile(const _FtpFileEntry& entry) {
    const QString localPath = entryPath(current.localFolder, entry);
    const QString remotePath = entryPath(current.fPath, entry);
    if (!QFileInfo(localPath).isFile()) {
        logLine(2, 0, QStringLiteral("local file does not exist; %1!").arg(localPath));
        ++failures;
        return;
    }
    if (refuseLineBreak(remotePath)) return;
    logLine(24, 0, QStringLiteral("uploading file; %1!").arg(remotePath));
    closeLocalFile();
    localFile = kqOpenRegularFileStream(QFile::encodeName(localPath));
    if (!localFile) {
        logLine(1, 4, QStringLiteral("Unable to read local file; %1!").arg(localPath));
        ++failures;
        return;
    }
    curl_easy_setopt(curlHandle, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curlHandle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curlHandle, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    setUrl(remotePath);
    curl_easy_setopt(curlHandle, CURLOPT_READDATA, localFile);
    const int result = perform();
    closeLocalFile();
    if (result == CURLE_OK) return;
    logLine(2, 0, QStringLiteral("Unable to upload file to ftp; %1; %2! Error #%3").arg(remotePath, errorText()).arg(result));
    ++failures;
    abortIfNetworkUnreachable();
}
