// Steps 5 and 6: deleting on the server and uploading.

#include "kqFtpCopyNames.h"
#include "kqFtpLocalFilter.h"
#include "kqFtpLocalPath.h"
#include "kqFtpNames.h"
#include "kqFtpReplace.h"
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

void createFolder(const QString& serverFolder, const _FtpFileEntry& entry,
                  const _kqFtpFoldersInOtherCase& foldersInOtherCase, _kqFtpSession& session,
                  _kqFtpStepContext& context) {
    const QString folder = entry.folder.toQString(), name = entry.name.toQString();
    const std::optional<QString> path = context.checkedRemotePath(serverFolder, folder, name);
    if (!path) return;
    // The server has it in another case: renamed, with all it holds.
    if (const auto serverName = foldersInOtherCase.constFind(subfolderText(folder, name));
        serverName != foldersInOtherCase.cend()) {
        const std::optional<QString> from = context.checkedRemotePath(serverFolder, folder, *serverName);
        if (!from) return;
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("rename folder; RNFR %1 RNTO %2!").arg(*from, *path));
        if (const int result = session.rename(*from, *path); result != CURLE_OK)
            context.transferFailed(session, kqLogWarning, kqlfNone,
                                   QStringLiteral("Unable to rename folder on ftp; RNFR %1 RNTO %2; %3! Error #%4")
                                       .arg(*from, *path, session.failureText())
                                       .arg(result));
        return;
    }
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("create folder; %1!").arg(*path));
    const int result = session.createFolder(*path);
    if (result == CURLE_OK) return;
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to create directory on ftp; MKD %1; %2! Error #%3")
                               .arg(*path, session.errorText())
                               .arg(result));
}

// Deletes the file at `path`, logged as `doing` and, when it fails, as `failed` (each
// with the command, `failed` with the reason too) and counted.
void sendDeletion(const QString& path, const char* doing, const char* failed, _kqFtpSession& session,
                  _kqFtpStepContext& context) {
    const QString command = QStringLiteral("DELE ") + path;
    context.log(kqLogFtpDetail, kqlfNone, QLatin1StringView(doing).arg(command));
    if (session.command("DELE", path) != CURLE_OK)
        context.transferFailed(session, kqLogWarning, kqlfNone, QLatin1StringView(failed).arg(command, session.errorText()));
}

// Removes a folder. One that the server will not remove may still hold what an earlier
// version left under its scratch names, which servers that hide dot files never list:
// those go by name, then the folder again.
void removeFolder(const QString& path, _kqFtpSession& session, _kqFtpStepContext& context) {
    const QString command = QStringLiteral("RMD ") + path;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("Deleting file on ftp; %1!").arg(command));
    int result = session.command("RMD", path);
    QString why = session.errorText();
    if (result == CURLE_QUOTE_ERROR) {
        bool cleared = false;
        for (const char* earlier : kqFtpEarlierCopyNames)
            cleared |= session.command("DELE", path + u'/' + QLatin1StringView(earlier)) == CURLE_OK;
        if (cleared && (result = session.command("RMD", path)) != CURLE_OK) why = session.errorText();
    }
    if (result != CURLE_OK)
        context.transferFailed(session, kqLogWarning, kqlfNone,
                               QStringLiteral("Unable to delete file on ftp; %1; %2!").arg(command, why));
}

// Removes what interrupted replacements left, each logged as `doing` and, when it
// fails, as `failed`; false when the transfers stopped.
bool removeLeftovers(const QString& serverFolder, const std::vector<_FtpFileEntry>& copies, const char* doing,
                     const char* failed, _kqFtpSession& session, _kqFtpStepContext& context) {
    for (const _FtpFileEntry& copy : copies) {
        if (const std::optional<QString> path =
                context.checkedRemotePath(serverFolder, copy.folder.toQString(), copy.name.toQString()))
            sendDeletion(*path, doing, failed, session, context);
        if (context.transfersStopped(session)) return false;
    }
    return true;
}

void uploadFile(const _kqFtpSettings& settings, const QString& serverFolder, const _kqFtpLocalRoot& root,
                const _FtpFileEntry& entry, _kqFtpReplacer& replacer, _kqFtpStepContext& context) {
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
    const std::optional<_kqFtpPagePaths> paths =
        pagePaths(serverFolder, entry.folder.toQString(), entry.name.toQString(), context);
    if (!paths) return;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("uploading file; %1!").arg(paths->page));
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
    replacer.put(*paths, file.get());
}

}  // namespace

_kqFtpTransfers deleteOnServer(const QString& serverFolder, bool emulated, const _kqFtpEntryList& remote,
                               const _kqFtpLeftovers& leftovers, _kqFtpSession& session, _kqFtpStepContext& context) {
    _kqFtpTransfers done;
    if (skipsStep(QStringLiteral("Delete old files on FTP..."), emulated, context)) return {remote.count(), true};
    session.logReceived = true;
    session.trace = false;

    // What interrupted replacements left goes first, before a folder that holds it.
    if (!removeLeftovers(serverFolder, leftovers.newCopies, "Removing unfinished upload on ftp; %1!",
                         "Unable to remove unfinished upload on ftp; %1; %2!", session, context) ||
        !removeLeftovers(serverFolder, leftovers.oldCopies, "Removing the old copy of a replaced page on ftp; %1!",
                         "Unable to remove the old copy of a replaced page on ftp; %1; %2!", session, context)) {
        done.finished = false;
        return done;
    }

    // Last entry first: a folder's content goes before the folder.
    for (int i = remote.count() - 1; i >= 0; --i) {
        const _FtpFileEntry& entry = remote[i];
        ++done.tried;
        if (const std::optional<QString> path =
                context.checkedRemotePath(serverFolder, entry.folder.toQString(), entry.name.toQString())) {
            if (entry.isDir)
                removeFolder(*path, session, context);
            else
                sendDeletion(*path, "Deleting file on ftp; %1!",
                             "Unable to delete file on ftp; %1; %2!", session, context);
        }
        if (context.transfersStopped(session)) {
            done.finished = false;
            return done;
        }
    }
    return done;
}

_kqFtpTransfers uploadToServer(const _kqFtpSettings& settings, const QString& serverFolder, bool emulated,
                               const _kqFtpEntryList& local, const _kqFtpFoldersInOtherCase& foldersInOtherCase,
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
    _kqFtpReplacer replacer(session, context);
    for (int i = 0; i < local.count(); ++i) {
        const _FtpFileEntry& entry = local[i];
        ++done.tried;
        if (entry.isDir)
            createFolder(serverFolder, entry, foldersInOtherCase, session, context);
        else
            uploadFile(settings, serverFolder, root, entry, replacer, context);
        // An unreachable network raises the abort request; a server that stopped
        // answering stops the transfers as well.
        if (context.transfersStopped(session)) {
            done.finished = false;
            return done;
        }
    }
    return done;
}
