// Step 1: the local scan. The tree is walked depth first without recursion: a stack of
// open folders, each read through its own descriptor, so that every entry is looked at
// relative to its folder (the system never walks a full path again) and a linked folder
// is never entered; a link to a file is followed only while it stays inside the job
// data folder. A folder is entered only when its text fits the entries' folder field,
// which bounds the depth (and the folders open at once) as well. An entry the scan
// refuses (a link it does not follow, a name the name rule refuses, a file above the
// upload limit) or cannot read, and a folder it cannot read whole, is reported, and the
// scan's result names it: its server copy, and what lies below it, is not deleted.

#include "kqFtpCopyNames.h"
#include "kqFtpLocalFilter.h"
#include "kqFtpLocalPath.h"
#include "kqFtpNames.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqLogLevels.h"
#include "kqStringQt.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One folder being read, and its text relative to the job data folder ("/"-joined).
struct OpenFolder {
    DIR* stream;
    QString folder;
    _kqString8_allSize<75> text;  // as its entries carry it
    bool unread = false;          // a failure was logged: the folder was not read whole
};

// A folder's entries, opened relative to its parent without following a link.
DIR* openFolder(int parent, const char* name) {
    const int descriptor = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return nullptr;
    DIR* stream = fdopendir(descriptor);
    if (!stream) close(descriptor);
    return stream;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Lists the taken entries of the job data folder's tree into `local`; gives the local
// paths whose server copies are kept.
std::vector<QString> scanTree(const _kqFtpSettings& settings, _kqFtpStepContext& context, _kqFtpEntryList& local) {
    std::vector<QString> kept;     // the paths whose server copies are kept
    std::vector<OpenFolder> open;  // the folders being read, the deepest last
    // A folder that cannot be read whole, or an entry that is refused or cannot be read,
    // is a failure, never something that is not there: logged once, counted, and kept
    // from the deletions.
    const auto failAndKeep = [&](const QString& folder, const QString& what, const QString& path, const QString& why) {
        context.refuse(what, path, why);
        kept.push_back(folder);
    };
    const auto enter = [&](int parent, const char* name, const QString& folder) {
        if (context.abortRequested()) return;
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("Search directory %1").arg(folder));
        DIR* stream = openFolder(parent, name);
        if (!stream) {
            const QString why = qt_error_string(errno);
            failAndKeep(folder, QStringLiteral("Local folder not readable"), folderPath(settings.localFolder, folder), why);
            return;
        }
        open.push_back({stream, folder, _kqString8_allSize<75>(folder)});
    };
    const auto failInFolder = [&](OpenFolder& reading, const QString& what, const QString& path, int error) {
        if (!reading.unread) failAndKeep(reading.folder, what, path, qt_error_string(error));
        reading.unread = true;
    };

    // The job data folder itself may be a link; nothing below it is followed unless it
    // leads to a file inside.
    const _kqFtpLocalRoot root(settings.localFolder);
    if (!root.isOpen()) {
        failAndKeep(QString(), QStringLiteral("Local folder not readable"), settings.localFolder,
                    qt_error_string(root.openError()));
        return kept;
    }
    enter(root.descriptor(), ".", QString());

    std::vector<int> descriptors;  // of the open folders, for the lookup of a link
    while (!open.empty() && !context.abortRequested()) {
        OpenFolder& reading = open.back();
        errno = 0;
        const dirent* found = readdir(reading.stream);
        if (!found) {
            if (const int error = errno)
                failInFolder(reading, QStringLiteral("Local folder not readable"),
                             folderPath(settings.localFolder, reading.folder), error);
            closedir(reading.stream);
            open.pop_back();
            continue;
        }
        if (isDotOrDotDot(found->d_name)) continue;
        const int folderDescriptor = dirfd(reading.stream);
        const QString& folder = reading.folder;
        const QByteArrayView nameBytes(found->d_name);
        const QString name = QFile::decodeName(found->d_name);
        const auto entryPath = [&] { return folderPath(settings.localFolder, folder) + shownName(nameBytes); };
        // Its server copy is the entry of the name a listing gives for these bytes.
        const auto refuseEntry = [&](const QString& what, const QString& why) {
            failAndKeep(subfolderText(folder, listedName(nameBytes)), what, entryPath(), why);
        };

        struct stat info;
        if (fstatat(folderDescriptor, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry removed since the folder was listed is simply gone.
            if (const int error = errno; error != ENOENT)
                failInFolder(reading, QStringLiteral("Local entry not readable"), entryPath(), error);
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            // A link is looked at only when what it leads to could be taken.
            if (!isTakenLocally(settings, folder, name, false) && !isTakenLocally(settings, folder, name, true))
                continue;
            descriptors.clear();
            for (const OpenFolder& above : open) descriptors.push_back(dirfd(above.stream));
            const _kqFtpLocalItem target = root.lookUp(descriptors, QByteArray(found->d_name));
            if (const QString refusal = target.linkRefusal(); !refusal.isEmpty()) {
                refuseEntry(QStringLiteral("Local link refused"), refusal);
                continue;
            }
            // A link that leads nowhere stands for something that cannot be read now
            // (a folder moved away, a disk not mounted), not for something deleted.
            if (target.outcome != _kqFtpLocalItem::Outcome::found) {
                refuseEntry(QStringLiteral("Local link not readable"), qt_error_string(target.error));
                continue;
            }
            // A link to a file is that file; linked folders are not entered.
            if (S_ISDIR(target.info.st_mode)) {
                if (isTakenLocally(settings, folder, name, true))
                    refuseEntry(QStringLiteral("Local link refused"),
                                QStringLiteral("it leads to a folder, and linked folders are not entered"));
                continue;
            }
            info = target.info;
        }
        // Pipes, sockets and devices are not listed: an upload never opens them.
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
        const bool isDir = S_ISDIR(info.st_mode);
        if (!isTakenLocally(settings, folder, name, isDir)) continue;
        // The server would hold it under another name, or in another folder.
        if (const char* reason = nameBytesRefusal(nameBytes)) {
            refuseEntry(QStringLiteral("Local name refused"), QLatin1StringView(reason));
            continue;
        }
        // On the server such a name is a copy of a replaced page.
        if (isReservedName(name)) {
            refuseEntry(QStringLiteral("Local name refused"),
                        QStringLiteral("its name is reserved for the copies of a replaced page"));
            continue;
        }
        // Skipped, not gone: a server copy stays (step 4 counts those it keeps).
        if (!isDir && info.st_size > kqFtpMaxFileSize) {
            refuseEntry(QStringLiteral("Local file not uploaded"),
                        QStringLiteral("it holds %1 bytes, more than the upload limit of %2")
                            .arg(info.st_size)
                            .arg(kqFtpMaxFileSize));
            continue;
        }

        _FtpFileEntry* entry = local.append();
        if (!entry) {
            // What the rest of the tree holds is unknown.
            failAndKeep(QString(), QStringLiteral("Local scan stopped"), settings.localFolder,
                        QStringLiteral("the list holds %1 entries").arg(_kqFtpEntryList::maxEntries));
            break;
        }
        entry->folder = reading.text;
        entry->name = name;
        entry->time = info.st_mtim.tv_sec;
        entry->size = isDir ? 0 : uint32_t(info.st_size);  // a folder counts no bytes
        entry->isDir = isDir ? kqFtpFolder : 0;
        if (!isDir) continue;
        // Entries inside must hold their folder whole: that bounds the depth too.
        const QString subfolder = subfolderText(folder, name);
        if (folderFits(subfolder))
            enter(folderDescriptor, found->d_name, subfolder);  // `reading` moves
        else
            failAndKeep(subfolder, QStringLiteral("Local folder not scanned"), entryPath(),
                        QStringLiteral("its path is longer than %1 characters").arg(kqFtpFolderCapacity));
    }
    for (const OpenFolder& folder : open) closedir(folder.stream);
    return kept;
}

}  // namespace

std::optional<std::vector<QString>> scanLocalFolder(const _kqFtpSettings& settings, _kqFtpStepContext& context,
                                                    _kqFtpEntryList& local) {
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Search local files..."));
    local.clear();
    std::vector<QString> kept = scanTree(settings, context, local);
    if (context.abortRequested()) return std::nullopt;
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("QSort local files..."));
    sortEntries(local.entries(), 0, local.count() - 1);
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("   %1 local files found").arg(local.count()));
    return kept;
}
