// Step 3: the remote listing.

#include "kqFtpListing.h"
#include "kqFtpNames.h"
#include "kqFtpSession.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqLogLevels.h"
#include "kqStringQt.h"

#include <curl/curl.h>

#include <cstring>
#include <vector>

namespace {

// Lists one folder into `remote`, and its scratch copies into `scratchCopies`; false
// when it could not be listed whole.
bool listFolder(const _kqFtpSettings& settings, const _kqFtpListingClock& clock, const QString& folder,
                _kqFtpSession& session, _kqFtpStepContext& context, _kqFtpEntryList& remote,
                std::vector<_FtpFileEntry>& scratchCopies) {
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("Search directory %1").arg(folder));
    const std::optional<QString> path = context.checkedRemotePath(settings.fPath, folder);
    if (!path) return false;

    _kqFtpListingReader reader(clock, remote);
    const int result = session.list(*path, "LIST -a", &reader);
    const int first = reader.firstEntry();
    if (result != CURLE_OK) {
        // A listing taken in part adds nothing: the folder's entries stay missing.
        remote.truncate(first);
        context.transferFailed(session, kqLogError, kqlfNoLineBreak,
                               QStringLiteral("Unable to search ftp directory; %1; %2! Error #%3")
                                   .arg(*path, session.errorText())
                                   .arg(result));
        return false;
    }
    for (const _kqFtpRefusedName& refused : reader.refusedNames())
        context.refuse(QStringLiteral("Remote name refused"), *path + shownName(refused.name),
                       QLatin1StringView(refused.reason));
    if (const int unshown = reader.refusedCount() - int(reader.refusedNames().size()); unshown > 0) {
        context.log(kqLogWarning, kqlfNone, QStringLiteral("%1 more remote names refused in %2!").arg(unshown).arg(*path));
        context.countFailures(unshown);
    }

    // The probe is never listed; scratch copies are put aside, to be removed (a folder so
    // named is left alone).
    const _kqString8_allSize<75> folderText(folder);
    int kept = first;
    for (int i = first; i < remote.count(); ++i) {
        const char* name = remote[i].name.c_str();
        if (isScratchName(QLatin1StringView(name))) {
            if (!remote[i].isDir) {
                scratchCopies.push_back(remote[i]);
                scratchCopies.back().folder = folderText;
            }
            continue;
        }
        if (std::strcmp(name, kqFtpProbeName) == 0) continue;
        if (kept != i) remote[kept] = remote[i];
        remote[kept++].folder = folderText;
    }
    remote.truncate(kept);
    return true;
}

}  // namespace

bool scanServerFolder(const _kqFtpSettings& settings, const _kqFtpListingClock& clock, int64_t clockOffset,
                      _kqFtpSession& session, _kqFtpStepContext& context, _kqFtpEntryList& remote,
                      std::vector<_FtpFileEntry>& scratchCopies) {
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Search files on FTP..."));
    remote.clear();
    scratchCopies.clear();
    session.logReceived = false;
    session.trace = false;

    // Folders still to list, the next on top. Each is listed once: its folder text is
    // that of one entry, and entries of one folder have different names. The stack
    // never holds more folders than the list holds entries.
    std::vector<QString> pending{QString()};
    while (!pending.empty() && !context.transfersStopped(session)) {
        const QString folder = std::move(pending.back());
        pending.pop_back();
        const int first = remote.count();
        if (!listFolder(settings, clock, folder, session, context, remote, scratchCopies)) continue;
        for (int i = remote.count() - 1; i >= first; --i) {
            if (!remote[i].isDir) continue;
            const QString subfolder = subfolderText(folder, remote[i].name.toQString());
            if (folderDepth(subfolder) > kqFtpMaxFolderDepth)
                context.refuse(QStringLiteral("Remote folder not listed"), folderPath(settings.fPath, subfolder),
                               QStringLiteral("deeper than %1 levels").arg(kqFtpMaxFolderDepth));
            else if (!folderFits(subfolder))
                context.refuse(QStringLiteral("Remote folder not listed"), folderPath(settings.fPath, subfolder),
                               QStringLiteral("its path is longer than %1 characters").arg(kqFtpFolderCapacity));
            else
                pending.push_back(subfolder);
        }
    }
    if (context.transfersStopped(session)) return false;
    for (int i = 0; i < remote.count(); ++i) remote[i].time -= clockOffset;
    sortEntries(remote.entries(), 0, remote.count() - 1);
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("   %1 ftp files found").arg(remote.count()));
    if (!scratchCopies.empty())
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 unfinished uploads found on FTP").arg(scratchCopies.size()));
    return true;
}
