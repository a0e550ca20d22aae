// Step 3: the remote listing.

#include "kqFtpListing.h"
#include "kqFtpNames.h"
#include "kqFtpSync.h"
#include "kqStringQt.h"

#include <curl/curl.h>

#include <cstring>
#include <vector>

bool _kqFTPSync::searchFtpFiles() {
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("Search files on FTP..."));
    ftpList.clear();
    session.logReceived = false;
    session.trace = false;

    // Folders still to list, the next on top. Each is listed once: its folder text is
    // that of one entry, and entries of one folder have different names. The stack
    // never holds more folders than the list holds entries.
    std::vector<QString> pending{QString()};
    while (!pending.empty() && !transfersStopped()) {
        const QString folder = std::move(pending.back());
        pending.pop_back();
        const int first = ftpList.count();
        if (!listFtpFolder(folder)) continue;
        for (int i = ftpList.count() - 1; i >= first; --i) {
            if (!ftpList[i].isDir) continue;
            const QString subfolder = subfolderText(folder, ftpList[i].name.toQString());
            if (folderDepth(subfolder) > kqFtpMaxFolderDepth)
                refuse(QStringLiteral("Remote folder not listed"), folderPath(current.fPath, subfolder),
                       QStringLiteral("deeper than %1 levels").arg(kqFtpMaxFolderDepth));
            else if (!folderFits(subfolder))
                refuse(QStringLiteral("Remote folder not listed"), folderPath(current.fPath, subfolder),
                       QStringLiteral("its path is longer than %1 characters").arg(kqFtpFolderCapacity));
            else
                pending.push_back(subfolder);
        }
    }
    if (transfersStopped()) return false;
    for (int i = 0; i < ftpList.count(); ++i) ftpList[i].time -= clockOffsetSeconds;
    sortEntries(ftpList.entries(), 0, ftpList.count() - 1);
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("   %1 ftp files found").arg(ftpList.count()));
    return true;
}

bool _kqFTPSync::listFtpFolder(const QString& folder) {
    logLine(kqLogFtpDetail, kqlfNone, QStringLiteral("Search directory %1").arg(folder));
    const std::optional<QString> path = checkedRemotePath(folder);
    if (!path) return false;

    _kqFtpListingReader reader({currentYear, startTime}, ftpList);
    const int result = session.list(*path, "LIST -a", &reader);
    const int first = reader.firstEntry();
    if (result != CURLE_OK) {
        // A listing taken in part adds nothing: the folder's entries stay missing.
        ftpList.truncate(first);
        logLine(kqLogError, kqlfNoLineBreak,
                QStringLiteral("Unable to search ftp directory; %1; %2! Error #%3").arg(*path, session.errorText()).arg(result));
        ++failures;
        afterFailedTransfer();
        return false;
    }
    for (const _kqFtpRefusedName& refused : reader.refusedNames())
        refuse(QStringLiteral("Remote name refused"), *path + shownName(refused.name), QLatin1StringView(refused.reason));
    if (const int unshown = reader.refusedCount() - int(reader.refusedNames().size()); unshown > 0) {
        logLine(kqLogWarning, kqlfNone, QStringLiteral("%1 more remote names refused in %2!").arg(unshown).arg(*path));
        failures += unshown;
    }

    // The probe and, with fNoHtDelete, names starting ".ht" are never listed.
    const _kqString8_allSize<75> folderText(folder);
    int kept = first;
    for (int i = first; i < ftpList.count(); ++i) {
        const char* name = ftpList[i].name.c_str();
        if (std::strcmp(name, kqFtpProbeName) == 0 || (current.fNoHtDelete && std::strncmp(name, ".ht", 3) == 0))
            continue;
        if (kept != i) ftpList[kept] = ftpList[i];
        ftpList[kept++].folder = folderText;
    }
    ftpList.truncate(kept);
    return true;
}
