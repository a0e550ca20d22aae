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
#include <QMap>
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

// Which try of a command this is: the only one, or the first or second of one that may go
// again after the others (kqFtpSteps.h).
enum class Try { only, first, second };

// What a command for an entry came to: done, failed (logged and counted), or to go again
// after the others.
enum class Outcome { done, failed, later };

// The command just sent (`command`, as the log shows it) failed: whether it goes again after
// the others, said so; only on its first try, and where another may do better.
bool goesLater(const QString& command, Try attempt, const _kqFtpSession& session, _kqFtpStepContext& context) {
    if (attempt != Try::first || !session.mayDoBetterLater()) return false;
    context.log(kqLogFtpDetail, kqlfNone,
                QStringLiteral("tried again later; %1; %2: it goes again after the others!").arg(command, session.errorText()));
    return true;
}

// Creates the folder, or renames it where the server has it in another case; failed when
// it does not stand (logged and counted).
Outcome createFolder(const QString& serverFolder, const _FtpFileEntry& entry,
                     const _kqFtpFoldersInOtherCase& foldersInOtherCase, Try attempt, _kqFtpSession& session,
                     _kqFtpStepContext& context) {
    const QString folder = entry.folder.toQString(), name = entry.name.toQString();
    const std::optional<QString> path = context.checkedRemotePath(serverFolder, folder, name);
    if (!path) return Outcome::failed;
    // The server has it in another case: renamed, with all it holds. Where the rename
    // fails the folder still stands, in the other case, which the server finds.
    if (const auto serverName = foldersInOtherCase.constFind(subfolderText(folder, name));
        serverName != foldersInOtherCase.cend()) {
        const std::optional<QString> from = context.checkedRemotePath(serverFolder, folder, *serverName);
        if (!from) return Outcome::failed;
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("rename folder; RNFR %1 RNTO %2!").arg(*from, *path));
        if (const int result = session.rename(*from, *path); result != CURLE_OK)
            context.transferFailed(session, kqLogWarning, kqlfNone,
                                   QStringLiteral("Unable to rename folder on ftp; RNFR %1 RNTO %2; %3! Error #%4")
                                       .arg(*from, *path, session.errorText())
                                       .arg(result));
        return Outcome::done;
    }
    const QString command = QStringLiteral("MKD ") + *path;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("create folder; %1!").arg(*path));
    const int result = session.createFolder(*path);
    if (result == CURLE_OK) return Outcome::done;
    if (goesLater(command, attempt, session, context)) return Outcome::later;
    // Its first try may have made it, on a connection that went before the answer came.
    if (attempt == Try::second && result == CURLE_QUOTE_ERROR) {
        const std::optional<QString> reported = session.folderReportedAt(*path + u'/');
        if (reported && targetFolder(*reported) == *path + u'/') return Outcome::done;
    }
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to create directory on ftp; %1; %2! Error #%3")
                               .arg(command, session.errorText())
                               .arg(result));
    return Outcome::failed;
}

// Deletes the file at `path`, logged as `doing` and, when it fails, as `failed` (each
// with the command, `failed` with the reason too) and counted.
Outcome sendDeletion(const QString& path, const char* doing, const char* failed, Try attempt, _kqFtpSession& session,
                     _kqFtpStepContext& context) {
    const QString command = QStringLiteral("DELE ") + path;
    context.log(kqLogFtpDetail, kqlfNone, QLatin1StringView(doing).arg(command));
    if (session.command("DELE", path) == CURLE_OK) return Outcome::done;
    if (goesLater(command, attempt, session, context)) return Outcome::later;
    const QString why = session.errorText();
    // Its first try may have deleted it, on a connection that went before the answer came.
    if (attempt == Try::second && session.replyCode() == 550 && session.fileExists(path) == false) return Outcome::done;
    context.transferFailed(session, kqLogWarning, kqlfNone, QLatin1StringView(failed).arg(command, why));
    return Outcome::failed;
}

// Removes a folder. One that the server will not remove may still hold what an earlier
// version left under its scratch names, which servers that hide dot files never list:
// those go by name, then the folder again.
Outcome removeFolder(const QString& path, Try attempt, _kqFtpSession& session, _kqFtpStepContext& context) {
    const QString command = QStringLiteral("RMD ") + path;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("Deleting file on ftp; %1!").arg(command));
    int result = session.command("RMD", path);
    if (result != CURLE_OK && goesLater(command, attempt, session, context)) return Outcome::later;
    QString why = session.errorText();
    if (result == CURLE_QUOTE_ERROR) {
        bool cleared = false;
        for (const char* earlier : kqFtpEarlierCopyNames)
            cleared |= session.command("DELE", path + u'/' + QLatin1StringView(earlier)) == CURLE_OK;
        if (cleared && (result = session.command("RMD", path)) != CURLE_OK) why = session.errorText();
    }
    if (result == CURLE_OK) return Outcome::done;
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to delete file on ftp; %1; %2!").arg(command, why));
    return Outcome::failed;
}

// Deletes one entry of the plan (a link by itself, which then leaves `cautions`).
Outcome deleteEntry(const QString& serverFolder, const _FtpFileEntry& entry, Try attempt, _kqFtpSession& session,
                    _kqFtpStepContext& context, _kqFtpCautions& cautions) {
    const std::optional<QString> path =
        context.checkedRemotePath(serverFolder, entry.folder.toQString(), entry.name.toQString());
    if (!path) return Outcome::failed;
    if (entry.isDir == kqFtpFolder) return removeFolder(*path, attempt, session, context);
    const Outcome deleted =
        sendDeletion(*path, "Deleting file on ftp; %1!", "Unable to delete file on ftp; %1; %2!", attempt, session, context);
    if (deleted == Outcome::done) cautions.links.remove(*path);  // a link: the link itself
    return deleted;
}

// What interrupted replacements left, of one kind, and the lines its removal logs.
struct LeftoverKind {
    std::vector<_FtpFileEntry> _kqFtpLeftovers::*copies;
    const char* doing;
    const char* failed;
};
constexpr LeftoverKind leftoverKinds[] = {
    {&_kqFtpLeftovers::newCopies, "Removing unfinished upload on ftp; %1!",
     "Unable to remove unfinished upload on ftp; %1; %2!"},
    {&_kqFtpLeftovers::oldCopies, "Removing the old copy of a replaced page on ftp; %1!",
     "Unable to remove the old copy of a replaced page on ftp; %1; %2!"},
};

// Removes what interrupted replacements left, each logged and, when it fails, counted;
// when the step is emulated, only says what a run that deletes would remove. False when
// the transfers stopped.
bool removeLeftovers(const QString& serverFolder, const _kqFtpLeftovers& leftovers, bool emulated,
                     _kqFtpSession& session, _kqFtpStepContext& context) {
    for (const LeftoverKind& kind : leftoverKinds)
        for (const _FtpFileEntry& copy : leftovers.*kind.copies) {
            const std::optional<QString> path =
                context.checkedRemotePath(serverFolder, copy.folder.toQString(), copy.name.toQString());
            if (emulated && path)
                context.log(kqLogFtpDetail, kqlfNone,
                            QLatin1StringView(kind.doing).arg(QStringLiteral("DELE ") + *path) +
                                QStringLiteral(" -- SKIPPED"));
            else if (path)
                sendDeletion(*path, kind.doing, kind.failed, Try::only, session, context);
            if (!emulated && context.transfersStopped(session)) return false;
        }
    return true;
}

// Uploads one file; true when the server refused it for the moment and it is to go again
// (`lastTry`) after the others.
bool uploadFile(const _kqFtpSettings& settings, const QString& serverFolder, const _kqFtpLocalRoot& root,
                const _FtpFileEntry& entry, bool lastTry, _kqFtpReplacer& replacer, _kqFtpStepContext& context) {
    const QString localPath = entryPath(settings.localFolder, entry);
    // Looked up again as the scan did: what a name leads to may have changed since.
    const _kqFtpLocalItem item = root.lookUp(QFile::encodeName(entryPath(QString(), entry)));
    if (const QString refusal = item.linkRefusal(); !refusal.isEmpty()) {
        context.refuse(QStringLiteral("Local link refused"), localPath, refusal);
        return false;
    }
    if (item.leadsNowhere()) {
        context.log(kqLogWarning, kqlfNone, QStringLiteral("local file does not exist; %1!").arg(localPath));
        context.countFailures();
        return false;
    }
    const std::optional<_kqFtpPagePaths> paths =
        pagePaths(serverFolder, entry.folder.toQString(), entry.name.toQString(), context);
    if (!paths) return false;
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
        return false;
    }
    return replacer.put(*paths, {file.get(), entry.mode, uint16_t(item.info.st_mode & 0777), lastTry, &entry});
}

}  // namespace

_kqFtpTransfers deleteOnServer(const QString& serverFolder, bool emulated, const _kqFtpEntryList& remote,
                               const _kqFtpLeftovers& leftovers, _kqFtpSession& session, _kqFtpStepContext& context,
                               _kqFtpCautions& cautions) {
    _kqFtpTransfers done;
    if (skipsStep(QStringLiteral("Delete old files on FTP..."), emulated, context)) {
        removeLeftovers(serverFolder, leftovers, true, session, context);
        return {remote.count(), true};
    }
    session.logReceived = true;
    session.trace = false;

    // What interrupted replacements left goes first, before a folder that holds it.
    if (!removeLeftovers(serverFolder, leftovers, false, session, context)) {
        done.finished = false;
        return done;
    }

    // Last entry first: a folder's content goes before the folder, also where a deletion goes
    // again after the others: the folders above it wait for it.
    std::vector<int> again;
    QSet<QString> waiting;  // folder texts of the folders holding what goes again
    for (int i = remote.count() - 1; i >= 0; --i) {
        const _FtpFileEntry& entry = remote[i];
        ++done.tried;
        const bool waits = entry.isDir == kqFtpFolder &&
                           waiting.contains(subfolderText(entry.folder.toQString(), entry.name.toQString()));
        if (waits || deleteEntry(serverFolder, entry, Try::first, session, context, cautions) == Outcome::later) {
            again.push_back(i);
            for (QString folder = entry.folder.toQString(); !folder.isEmpty(); folder = folder.section(u'/', 0, -2))
                waiting.insert(folder);
        }
        if (context.transfersStopped(session)) {
            done.finished = false;
            context.countFailures(int(again.size()));
            return done;
        }
    }
    for (size_t tried = 0; tried < again.size(); ++tried) {
        deleteEntry(serverFolder, remote[again[tried]], Try::second, session, context, cautions);
        if (context.transfersStopped(session)) {
            done.finished = false;
            context.countFailures(int(again.size() - tried - 1));
            return done;
        }
    }
    return done;
}

_kqFtpTransfers uploadToServer(const _kqFtpSettings& settings, const _kqFtpConnected& server, bool emulated,
                               const _kqFtpEntryList& local, const _kqFtpCautions& cautions,
                               const _kqFtpFoldersInOtherCase& foldersInOtherCase, _kqFtpSession& session,
                               _kqFtpStepContext& context) {
    const QString& serverFolder = server.serverFolder;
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

    // Folders whose creation failed: the listing showed no folder of that name, so what
    // stands there (a link, a file, a folder a failed listing did not show) takes nothing.
    _kqFtpPathSet notCreated;
    QMap<QString, int> notTried;  // entries below each, by its folder text
    const auto sayNotTried = [&] {
        for (auto folder = notTried.cbegin(); folder != notTried.cend(); ++folder) {
            const QString path = folderPath(serverFolder, folder.key());
            const QString why = cautions.links.contains(path.chopped(1))
                                    ? QStringLiteral("the server holds a link there, which is not written through")
                                    : QStringLiteral("the listing showed no folder of that name");
            context.log(kqLogWarning, kqlfNone,
                        QStringLiteral("%1 uploads into %2 not tried: the folder could not be created, and %3!")
                            .arg(folder.value())
                            .arg(path, why));
        }
    };

    // First entry first: a folder is created before its content, also where its creation goes
    // again after the others: what it holds waits for it.
    _kqFtpReplacer replacer(session, context, cautions, server.rules, server.clockOffset);
    std::vector<int> again;  // what goes once more after the others
    _kqFtpPathSet waiting;   // the folders whose creation goes again
    const auto tryEntry = [&](int i, Try attempt) {
        const _FtpFileEntry& entry = local[i];
        const QString folder = entry.folder.toQString();
        if (const std::optional<QString> blocked = notCreated.covering(folder)) {
            ++notTried[*blocked];
            context.countFailures();
        } else if (attempt == Try::first && waiting.covers(folder)) {
            again.push_back(i);
        } else if (entry.isDir) {
            const QString created = subfolderText(folder, entry.name.toQString());
            const Outcome outcome = createFolder(serverFolder, entry, foldersInOtherCase, attempt, session, context);
            if (outcome == Outcome::failed) notCreated.insert(created);
            if (outcome == Outcome::later) {
                waiting.insert(created);
                again.push_back(i);
            }
        } else if (uploadFile(settings, serverFolder, root, entry, attempt == Try::second, replacer, context)) {
            again.push_back(i);
        }
    };
    for (int i = 0; i < local.count() && done.finished; ++i) {
        ++done.tried;
        tryEntry(i, Try::first);
        // An unreachable network raises the abort request; a server that stopped
        // answering stops the transfers as well.
        if (context.transfersStopped(session)) done.finished = false;
    }
    // What does not go again because the transfers stopped fails.
    const std::vector<int> secondTries = std::exchange(again, {});
    size_t wentAgain = 0;
    while (done.finished && wentAgain < secondTries.size()) {
        tryEntry(secondTries[wentAgain++], Try::second);
        if (context.transfersStopped(session)) done.finished = false;
    }
    context.countFailures(int(secondTries.size() - wentAgain));
    replacer.report();
    sayNotTried();
    return done;
}
