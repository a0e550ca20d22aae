// Step 1: the local scan.

#include "kqFtpLocalFilter.h"
#include "kqFtpNames.h"
#include "kqFtpSync.h"
#include "kqStringQt.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

bool _kqFTPSync::searchLocalFiles() {
    logLine(23, 0, QStringLiteral("Search local files..."));
    localList.clear();
    searchLocalDirectory(QString());
    if (abortRequested) return false;
    logLine(23, 0, QStringLiteral("QSort local files..."));
    sortEntries(localList.entries(), 0, localList.count() - 1);
    logLine(23, 0, QStringLiteral("   %1 local files found").arg(localList.count()));
    return true;
}

void _kqFTPSync::searchLocalDirectory(const QString& folder) {
    if (abortRequested) return;
    logLine(24, 0, QStringLiteral("Search directory %1").arg(folder));
    const QString path = folderPath(current.localFolder, folder);
    QDirIterator found(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const _kqString8_allSize<75> folderText(folder);
    while (found.hasNext() && localList.count() < _kqFtpEntryList::maxEntries) {
        if (abortRequested) return;
        found.next();
        const QFileInfo info = found.fileInfo();
        const QString name = info.fileName();
        const bool isDir = info.isDir();
        // A linked folder is not entered: a link back up the tree would never end.
        if (isDir && info.isSymLink()) continue;
        if (!isTakenLocally(current, folder, name, isDir, info.size())) continue;
        // The server would hold it under another name, or in another folder.
        if (const char* reason = nameRefusal(name)) {
            refuse(QStringLiteral("Local name refused"), path + shownName(name), QLatin1StringView(reason));
            continue;
        }

        _FtpFileEntry* entry = localList.append();
        if (!entry) return;
        entry->folder = folderText;
        entry->name = name;
        entry->time = info.lastModified().toSecsSinceEpoch();
        entry->size = isDir ? 0 : uint32_t(info.size());  // a folder counts no bytes
        entry->isDir = isDir ? 1 : 0;
        if (!isDir) continue;
        const QString subfolder = subfolderText(folder, name);
        if (folderFits(subfolder))
            searchLocalDirectory(subfolder);
        else
            refuse(QStringLiteral("Local folder not scanned"), path + name,
                   QStringLiteral("its path is longer than %1 characters").arg(kqFtpFolderCapacity));
    }
}
