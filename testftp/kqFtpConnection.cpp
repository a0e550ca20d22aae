// Step 2 (the connection and the clock offset) and the end of the connection.

#include "kqFileHelpers.h"
#include "kqFtpListing.h"
#include "kqFtpNames.h"
#include "kqFtpServerRules.h"
#include "kqFtpSession.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqFtpText.h"
#include "kqLogLevels.h"
#include "kqOSError.h"
#include "kqRegularFile.h"
#include "kqStringQt.h"

#include <QFile>
#include <QUtf8StringView>
#include <curl/curl.h>

#include <cstring>

namespace {

// The server as the connect lines show it: a password in its URL never reaches the line.
QString serverForLog(const _kqFtpSettings& settings) {
    return serverWithPort(shownUrl(settings.fServer), settings.fServerPort);
}

// What is taken off every remote time beyond the difference of the clocks, as the
// precision of the probe's time asks: a listing gives its minute (the difference may be
// up to a minute low), the server's own answer its second. Both keep room for a file
// that changes while it is read for its upload, shortly before its store ends.
constexpr int64_t marginToTheMinute = 90;
constexpr int64_t marginToTheSecond = 10;

// Uploads the probe file, reads its time back from the listing and asks the server
// about it (to the second, and whether it finds it by other names): the difference of
// the two clocks, plus a margin, is taken off every remote time.
std::optional<_kqFtpConnected> measureClockOffset(const _kqFtpSettings& settings, const QString& serverFolder,
                                                  const _kqFtpListingClock& clock, _kqFtpSession& session,
                                                  _kqFtpStepContext& context, _kqFtpEntryList& scratch) {
    const QString probePath = settings.localFolder + QLatin1StringView(kqFtpProbeName);
    {
        QFile probe;
        if (!kqOpenRegularFileForWrite(QFile::encodeName(probePath), probe)) {
            context.log(kqLogError, kqlfNoLineBreak,
                        QStringLiteral("Unable to create ftpTimer file '%1': %2!")
                            .arg(probePath, QString::fromLatin1(kqLastOSError8().c_str())));
            return std::nullopt;
        }
        _kqTime written(true);
        probe.write(written.asString().left(25).toLatin1() + '\n');
    }
    _kqTime localTime;
    kqFileExists(probePath, &localTime, nullptr);

    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Uploading  ftptimer ..."));
    const _kqFtpUploadFile probe(kqOpenRegularFileStream(QFile::encodeName(probePath)));
    if (!probe) {
        context.log(kqLogWarning, kqlfNone, QStringLiteral("Unable to read local ftpTimer file!"));
        return std::nullopt;
    }
    const QString probeOnServer = serverFolder + QLatin1StringView(kqFtpProbeName);
    int result = session.upload(probeOnServer, probe.get());
    // A server that will not overwrite a file refuses the probe of the run before: that
    // one goes first.
    if (result == CURLE_UPLOAD_FAILED && session.command("DELE", probeOnServer) == CURLE_OK) {
        std::rewind(probe.get());
        result = session.upload(probeOnServer, probe.get());
    }
    if (result != CURLE_OK) {
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to upload ftpTimer file to ftp; %1! Error #%2")
                        .arg(session.errorText())
                        .arg(result));
        return std::nullopt;
    }

    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Changedir..."));
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Downloading ftptimer ..."));
    // Only the probe's time is read here: names refused in this listing are reported
    // by step 3, which lists the folder again.
    scratch.clear();
    _kqFtpListingReader reader(clock, scratch);
    result = session.list(serverFolder, "LIST", &reader);
    if (result != CURLE_OK) {
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to check ftpTimer file on ftp; %1! Error #%2")
                        .arg(session.errorText())
                        .arg(result));
        scratch.clear();
        return std::nullopt;
    }

    int64_t serverTime = 0;
    for (int i = 0; i < scratch.count(); ++i)
        if (std::strcmp(scratch[i].name.c_str(), kqFtpProbeName) == 0) serverTime = scratch[i].time;
    if (serverTime == 0) {
        scratch.clear();
        context.log(kqLogError, kqlfNoLineBreak, QStringLiteral("Unable to get ftpTimer time from ftp!"));
        return std::nullopt;
    }
    const _kqFtpServerRules rules = learnServerRules(probeOnServer, scratch, serverTime, session);
    scratch.clear();

    const int64_t offset = serverTime - localTime.seconds;
    _kqTime server;
    server.seconds = serverTime;
    context.log(kqLogFtpStep, kqlfNone,
                QStringLiteral("Connected; Time Diff %1 h:m,s ; Local Time %2 ; FTP Server Time %3")
                    .arg(clockOffsetText(offset), localTime.asString(), server.asString()));
    context.log(kqLogFtpStep, kqlfNone, serverRulesText(rules));
    const int64_t margin = rules.timeCommand ? marginToTheSecond : marginToTheMinute;
    return _kqFtpConnected{serverFolder, offset + margin, rules};
}

// The target folder as the server names it: fPath below the login folder it reported,
// which the session takes every path of the run below. Commands name their paths whole
// (they mean the same from any folder the connection is in, and go out in UTF-8), so the
// login folder must be a plain absolute path in UTF-8. Nothing when it is not.
std::optional<QString> folderBelowLogin(const _kqFtpSettings& settings, _kqFtpSession& session,
                                        _kqFtpStepContext& context) {
    const std::optional<QByteArray> bytes = session.reportedLoginFolder();
    const QString reported = bytes ? listedName(*bytes) : QString();
    const char* refusal = !bytes                                   ? "the server did not report it (PWD)"
                          : !QUtf8StringView(*bytes).isValidUtf8() ? "it is not written in UTF-8"
                          : !reported.startsWith(u'/')             ? "it is not an absolute path"
                                                                   : targetFolderRefusal(reported);
    if (refusal) {
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to use the login folder of the FTP server; %1; %2!")
                        .arg(shownName(reported), QLatin1StringView(refusal)));
        return std::nullopt;
    }
    const QString login = targetFolder(reported);
    session.setLoginFolder(login);
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("login folder; %1!").arg(login));
    return login + settings.fPath.sliced(1);
}

// The folder a refused change of folder tried, with "; " after it: fPath below the login
// folder the server reported (on a server without chroot "/home/farm/site/", what its
// user needs to see), or fPath alone when it reported none. Empty for other failures.
QString folderTried(const _kqFtpSettings& settings, int result, const _kqFtpSession& session) {
    if (result != CURLE_REMOTE_ACCESS_DENIED) return {};
    const std::optional<QByteArray> login = session.reportedLoginFolder();
    const QString reported = login ? listedName(*login) : QString();
    if (!reported.startsWith(u'/') || targetFolderRefusal(reported))
        return QStringLiteral("%1 below the login folder; ").arg(shownName(settings.fPath));
    return shownName(targetFolder(reported) + settings.fPath.sliced(1)) + QStringLiteral("; ");
}

}  // namespace

std::optional<_kqFtpConnected> connectToServer(const _kqFtpSettings& settings, bool trace,
                                               const _kqFtpListingClock& clock, _kqFtpSession& session,
                                               _kqFtpStepContext& context, _kqFtpEntryList& scratch) {
    if (context.abortRequested()) return std::nullopt;
    disconnectFromServer(session, context);
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Connecting to FTP %1 ...").arg(serverForLog(settings)));
    if (!session.open(settings)) {
        context.log(kqLogError, kqlfNoLineBreak, QStringLiteral("Unable to initialise FTP!"));
        return std::nullopt;
    }
    session.trace = trace;
    session.logReceived = true;

    // Login, "SYST" and the listing of the target folder, below the login folder.
    if (const int result = session.list(settings.fPath, nullptr, nullptr, "SYST"); result != CURLE_OK) {
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to connect to FTP or ftp directory not right %1;   %2%3!")
                        .arg(serverForLog(settings), folderTried(settings, result, session), session.failureText()));
        return std::nullopt;
    }
    std::optional<QString> serverFolder = folderBelowLogin(settings, session, context);
    if (!serverFolder) return std::nullopt;
    return measureClockOffset(settings, *serverFolder, clock, session, context, scratch);
}

void disconnectFromServer(_kqFtpSession& session, _kqFtpStepContext& context) {
    if (!session.isOpen()) return;
    session.logReceived = true;
    session.trace = true;
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Disconnecting from FTP..."));
    session.close();
}
