// Step 1: the local scan. The tree is walked depth first without recursion: a stack of
// open folders, each read through its own descriptor, so that every entry is looked at
// relative to its folder (the system never walks a full path again) and a linked folder
// is never entered. A folder is entered only when its text fits the entries' folder
// field, which bounds the depth (and the folders open at once) as well.

#include "kqFtpLocalFilter.h"
#include "kqFtpNames.h"
#include "kqFtpSync.h"
#include "kqStringQt.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One folder being read, and its text relative to the job data folder ("/"-joined).
struct OpenFolder {
    DIR* stream;
    QString folder;
    _kqString8_allSize<75> text;  // as its entries carry it
};

// What an entry is: a folder, or a file (a link to a file counts as the file). Anything
// else is not listed: links to folders, links that lead nowhere, pipes, sockets, devices.
std::optional<struct stat> listedKind(int folder, const char* name) {
    struct stat info;
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISLNK(info.st_mode) && (fstatat(folder, name, &info, 0) != 0 || S_ISDIR(info.st_mode))) return std::nullopt;
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) return std::nullopt;
    return info;
}

// A folder's entries, opened relative to its parent; a link is followed only when asked.
DIR* openFolder(int parent, const char* name, bool followLink) {
    const int descriptor =
        openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (descriptor < 0) return nullptr;
    DIR* stream = fdopendir(descriptor);
    if (!stream) close(descriptor);
    return stream;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

bool _kqFTPSync::searchLocalFiles() {
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("Search local files..."));
    localList.clear();
    searchLocalTree();
    if (abortRequested) return false;
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("QSort local files..."));
    sortEntries(localList.entries(), 0, localList.count() - 1);
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("   %1 local files found").arg(localList.count()));
    return true;
}

void _kqFTPSync::searchLocalTree() {
    std::vector<OpenFolder> open;  // the folders being read, the deepest last
    const auto enter = [&](int parent, const char* name, bool followLink, const QString& folder) {
        if (abortRequested) return;
        logLine(kqLogFtpDetail, kqlfNone, QStringLiteral("Search directory %1").arg(folder));
        if (DIR* stream = openFolder(parent, name, followLink)) open.push_back({stream, folder, _kqString8_allSize<75>(folder)});
    };
    // The job data folder itself may be a link; nothing below it is followed.
    enter(AT_FDCWD, QFile::encodeName(current.localFolder).constData(), true, QString());

    while (!open.empty() && !abortRequested && localList.count() < _kqFtpEntryList::maxEntries) {
        DIR* const stream = open.back().stream;
        const dirent* found = readdir(stream);
        if (!found) {
            closedir(stream);
            open.pop_back();
            continue;
        }
        if (isDotOrDotDot(found->d_name)) continue;
        const std::optional<struct stat> info = listedKind(dirfd(stream), found->d_name);
        if (!info) continue;
        const QString& folder = open.back().folder;
        const QString name = QFile::decodeName(found->d_name);
        const bool isDir = S_ISDIR(info->st_mode);
        if (!isTakenLocally(current, folder, name, isDir, info->st_size)) continue;
        // The server would hold it under another name, or in another folder.
        if (const char* reason = nameRefusal(name)) {
            refuse(QStringLiteral("Local name refused"), folderPath(current.localFolder, folder) + shownName(name),
                   QLatin1StringView(reason));
            continue;
        }

        _FtpFileEntry* entry = localList.append();
        if (!entry) break;
        entry->folder = open.back().text;
        entry->name = name;
        entry->time = info->st_mtim.tv_sec;
        entry->size = isDir ? 0 : uint32_t(info->st_size);  // a folder counts no bytes
        entry->isDir = isDir ? 1 : 0;
        if (!isDir) continue;
        // Entries inside must hold their folder whole: that bounds the depth too.
        const QString subfolder = subfolderText(folder, name);
        if (folderFits(subfolder))
            enter(dirfd(stream), found->d_name, false, subfolder);
        else
            refuse(QStringLiteral("Local folder not scanned"), folderPath(current.localFolder, folder) + name,
                   QStringLiteral("its path is longer than %1 characters").arg(kqFtpFolderCapacity));
    }
    for (const OpenFolder& folder : open) closedir(folder.stream);
}
