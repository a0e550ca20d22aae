// Step 3: the remote listing.

#include "kqFtpListing.h"
#include "kqFtpSync.h"
#include "kqStringQt.h"

#include <curl/curl.h>

#include <cstring>

bool _kqFTPSync::searchFtpFiles() {
    logLine(23, 0, QStringLiteral("Search files on FTP..."));
    ftpList.clear();
    logReceived = false;
    curl_easy_setopt(curlHandle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curlHandle, CURLOPT_UPLOAD, 0L);
    searchFtpDirectory(QString());
    if (abortRequested) return false;
    for (int i = 0; i < ftpList.count(); ++i) ftpList[i].time -= clockOffsetSeconds;
    sortEntries(ftpList.entries(), 0, ftpList.count() - 1);
    logLine(23, 0, QStringLiteral("   %1 ftp files found").arg(ftpList.count()));
    return true;
}

void _kqFTPSync::searchFtpDirectory(const QString& folder) {
    if (abortRequested) return;
    logLine(24, 0, QStringLiteral("Search directory %1").arg(folder));
    const QString remotePath = folderPath(current.fPath, folder);
    if (refuseLineBreak(remotePath)) return;
    setUrl(remotePath);
    curl_easy_setopt(curlHandle, CURLOPT_CUSTOMREQUEST, "LIST -a");
    const int result = perform();
    if (result != CURLE_OK) {
        logLine(1, 4,
                QStringLiteral("Unable to search ftp directory; %1; %2! Error #%3").arg(remotePath, errorText()).arg(result));
        abortIfNetworkUnreachable();
        return;
    }
    closeLocalFile();

    const int first = ftpList.count();
    parseFtpListing(received, {currentYear, startTime}, ftpList);
    const _kqString8_allSize<75> folderText(folder);
    int end = ftpList.count();
    for (int i = first; i < end; ++i) ftpList[i].folder = folderText;

    for (int i = first; i < end;) {
        const _FtpFileEntry& entry = ftpList[i];
        const bool hidden = std::strcmp(entry.name.c_str(), kqFtpProbeName) == 0 ||
                            (current.fNoHtDelete && std::strncmp(entry.name.c_str(), ".ht", 3) == 0);
        if (hidden) {
            ftpList.removeAt(i);
            --end;
            continue;
        }
        if (entry.isDir) {
            const QString name = entry.name.toQString();
            searchFtpDirectory(subfolderText(folder, name));
        }
        ++i;
    }
}
