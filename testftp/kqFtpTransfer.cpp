// Steps 5 and 6: deleting on the server and uploading.

#include "kqFtpLocalFilter.h"
#include "kqFtpLocalPath.h"
#include "kqFtpNames.h"
#include "kqFtpSession.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqLogLevels.h"
#include "kqStringQt.h"

#include <QFile>
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Logs the step's heading, and the skip line when it is emulated.
bool skipsStep(const QString& heading, bool emulated, _kqFtpStepContext& context) {
    context.log(kqLogFtpStep, kqlfNone, heading);
    if (emulated) context.log(kqLogFtpStep, kqlfNone, QStringLiteral("  -- SKIPPED -- SKIPPED -- SKIPPED --"));
    return emulated;
}

void createFolder(const _kqFtpSettings& settings, const _FtpFileEntry& entry, _kqFtpSession& session,
                  _kqFtpStepContext& context) {
    const std::optional<QString> path =
        context.checkedRemotePath(settings.fPath, entry.folder.toQString(), entry.name.toQString());
    if (!path) return;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("create folder; %1!").arg(*path));
    const int result = session.createFolder(*path);
    if (result == CURLE_OK) return;
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to create directory on ftp; MKD %1; %2! Error #%3")
                               .arg(*path, session.errorText())
                               .arg(result));
}

// Sends one deletion, logged as `doing` and, when it fails, as `failed` (each with the
// command, `failed` with the reason too) and counted.
void sendDeletion(const QString& command, const char* doing, const char* failed, _kqFtpSession& session,
                  _kqFtpStepContext& context) {
    context.log(kqLogFtpDetail, kqlfNone, QLatin1StringView(doing).arg(command));
    if (session.command(command) != CURLE_OK)
        context.transferFailed(session, kqLogWarning, kqlfNone, QLatin1StringView(failed).arg(command, session.errorText()));
}

// Removes a scratch copy that is no longer needed; one it cannot remove goes with the
// next run.
void removeScratchCopy(const QString& path, _kqFtpSession& session, _kqFtpStepContext& context) {
    if (session.command(QStringLiteral("DELE ") + path) == CURLE_OK) return;
    context.log(kqLogFtpDetail, kqlfNone,
                QStringLiteral("Unable to remove scratch copy on ftp; %1; %2!").arg(path, session.errorText()));
}

// Puts the whole upload at `scratch` in place of `target` (RNFR, RNTO). A server that
// will not rename onto an existing file has the old copy moved aside to `aside` first,
// and removed once the new one is in place; when the new one cannot be put in place
// even then, the old copy is put back. From the moment the old copy is aside, the
// renames go on even when the run is told to end: they are what leaves the page under
// its name. An upload that cannot be put in place is counted, the old copy stays, and
// the upload is removed. Only a server that answered with a refusal is asked more: one
// that did not answer, or a run told to end, leaves the upload to the next run.
void putInPlace(const QString& scratch, const QString& target, const QString& aside, _kqFtpSession& session,
                _kqFtpStepContext& context) {
    const int result = session.rename(scratch, target);
    if (result == CURLE_OK) return;
    const QString refusal = session.errorText();
    int last = result;
    if (last == CURLE_QUOTE_ERROR && (last = session.rename(target, aside)) == CURLE_OK) {
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("old copy moved aside; %1!").arg(aside));
        if ((last = session.rename(scratch, target, true)) == CURLE_OK) {
            removeScratchCopy(aside, session, context);
            return;
        }
        if (session.rename(aside, target, true) != CURLE_OK)
            context.log(kqLogError, kqlfNoLineBreak,
                        QStringLiteral("Unable to put the old copy back on ftp; %1 stays %2; %3!")
                            .arg(target, aside, session.errorText()));
    }
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to rename upload on ftp; RNFR %1 RNTO %2; %3! Error #%4")
                               .arg(scratch, target, refusal)
                               .arg(result));
    if (last == CURLE_QUOTE_ERROR) removeScratchCopy(scratch, session, context);
}

void uploadFile(const _kqFtpSettings& settings, const _kqFtpLocalRoot& root, const _FtpFileEntry& entry,
                _kqFtpSession& session, _kqFtpStepContext& context) {
    const QString localPath = entryPath(settings.localFolder, entry);
    // Looked up again as the scan did: what a name leads to may have changed since.
    const _kqFtpLocalItem item = root.lookUp(QFile::encodeName(entryPath(QString(), entry)));
    if (const QString refusal = item.linkRefusal(); !refusal.isEmpty()) {
        context.refuse(QStringLiteral("Local link refused"), localPath, refusal);
        return;
    }
    if (item.leadsNowhere()) {
        context.log(kqLogWarning, kqlfNone, QStringLiteral("local file does not exist; %1!").arg(localPath));
        context.countFailures();
        return;
    }
    const QString folder = entry.folder.toQString();
    const std::optional<QString> remote = context.checkedRemotePath(settings.fPath, folder, entry.name.toQString());
    if (!remote) return;
    const std::optional<QString> scratch =
        context.checkedRemotePath(settings.fPath, folder, QLatin1StringView(kqFtpUploadName));
    const std::optional<QString> aside =
        context.checkedRemotePath(settings.fPath, folder, QLatin1StringView(kqFtpReplacedName));
    if (!scratch || !aside) return;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("uploading file; %1!").arg(*remote));
    // Read whole before the server's copy is touched: nothing was deleted for it, and a
    // read error part-way must not leave it cut.
    QByteArray content;
    const int readError = item.readWhole(content, kqFtpMaxFileSize);
    const _kqFtpUploadFile file(readError == 0 ? fmemopen(content.data(), size_t(content.size()), "rb") : nullptr);
    if (!file) {
        const QString why = qt_error_string(readError ? readError : errno);
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to read local file; %1; %2!").arg(localPath, why));
        context.countFailures();
        return;
    }
    // Stored under the scratch name: an upload cut by a failure or an end request never
    // stands under the file's name. What it leaves goes with the next run (or the next
    // upload into this folder).
    const int result = session.upload(*scratch, file.get());
    if (result == CURLE_OK) {
        putInPlace(*scratch, *remote, *aside, session, context);
        return;
    }
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to upload file to ftp; %1; %2! Error #%3")
                               .arg(*remote, session.errorText())
                               .arg(result));
}

}  // namespace

_kqFtpTransfers deleteOnServer(const _kqFtpSettings& settings, bool emulated, const _kqFtpEntryList& remote,
                               const std::vector<_FtpFileEntry>& scratchCopies, _kqFtpSession& session,
                               _kqFtpStepContext& context) {
    _kqFtpTransfers done;
    if (skipsStep(QStringLiteral("Delete old files on FTP..."), emulated, context)) return {remote.count(), true};
    session.logReceived = true;
    session.trace = false;

    // What interrupted uploads left goes first, before a folder that holds it.
    for (const _FtpFileEntry& copy : scratchCopies) {
        if (const std::optional<QString> path =
                context.checkedRemotePath(settings.fPath, copy.folder.toQString(), copy.name.toQString()))
            sendDeletion(QStringLiteral("DELE ") + *path, "Removing unfinished upload on ftp; %1!",
                         "Unable to remove unfinished upload on ftp; %1; %2!", session, context);
        if (context.transfersStopped(session)) {
            done.finished = false;
            return done;
        }
    }

    // Last entry first: a folder's content goes before the folder.
    for (int i = remote.count() - 1; i >= 0; --i) {
        const _FtpFileEntry& entry = remote[i];
        ++done.tried;
        if (const std::optional<QString> path =
                context.checkedRemotePath(settings.fPath, entry.folder.toQString(), entry.name.toQString()))
            sendDeletion((entry.isDir ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + *path,
                         "Deleting file on ftp; %1!", "Unable to delete file on ftp; %1; %2!", session, context);
        if (context.transfersStopped(session)) {
            done.finished = false;
            return done;
        }
    }
    return done;
}

_kqFtpTransfers uploadToServer(const _kqFtpSettings& settings, bool emulated, const _kqFtpEntryList& local,
                               _kqFtpSession& session, _kqFtpStepContext& context) {
    _kqFtpTransfers done;
    if (skipsStep(QStringLiteral("Copy new files to FTP..."), emulated, context)) return {local.count(), true};
    session.logReceived = false;
    session.trace = false;
    const _kqFtpLocalRoot root(settings.localFolder);
    const bool uploadsFiles = std::any_of(local.entries(), local.entries() + local.count(),
                                          [](const _FtpFileEntry& entry) { return !entry.isDir; });
    if (!root.isOpen() && uploadsFiles) {
        // Every upload of the plan is counted as not tried.
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to read local folder; %1; %2!")
                        .arg(settings.localFolder, qt_error_string(root.openError())));
        done.finished = false;
        return done;
    }

    // First entry first: a folder is created before its content.
    for (int i = 0; i < local.count(); ++i) {
        const _FtpFileEntry& entry = local[i];
        ++done.tried;
        if (entry.isDir)
            createFolder(settings, entry, session, context);
        else
            uploadFile(settings, root, entry, session, context);
        // An unreachable network raises the abort request; a server that stopped
        // answering stops the transfers as well.
        if (context.transfersStopped(session)) {
            done.finished = false;
            return done;
        }
    }
    return done;
}
