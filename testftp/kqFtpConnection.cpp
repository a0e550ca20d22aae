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
    session.setSizeTells(rules.sizeTells);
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
// which the session takes every path of the run below. Nothing when the login folder
// cannot be used (loginFolderRefusal).
std::optional<QString> folderBelowLogin(const _kqFtpSettings& settings, _kqFtpSession& session,
                                        _kqFtpStepContext& context) {
    const std::optional<QByteArray> bytes = session.reportedLoginFolder();
    if (const char* refusal = loginFolderRefusal(bytes)) {
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to use the login folder of the FTP server; %1; %2!")
                        .arg(bytes ? shownName(QByteArrayView(*bytes)) : QString(), QLatin1StringView(refusal)));
        return std::nullopt;
    }
    const QString login = targetFolder(QString::fromUtf8(*bytes));
    session.setLoginFolder(login);
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("login folder; %1!").arg(login));
    return login + settings.fPath.sliced(1);
}

// Why an encrypted connection failed before the login, for the TLS failures after which
// an ftp:// login may go without it; null for every other result.
const char* tlsFailure(int result) {
    switch (result) {
    case CURLE_PEER_FAILED_VERIFICATION: return "the server's certificate could not be verified";
    case CURLE_SSL_CONNECT_ERROR: return "the encrypted connection could not be made";
    default: return nullptr;
    }
}

// What a user does about a certificate that could not be verified.
QString trustAdvice() {
    return QStringLiteral("the server's certificate must be trusted, in the system's certificate store or in the file "
                          "%1 names")
        .arg(QLatin1StringView(_kqFtpSession::caFileVariable));
}

// The first operation of the connection: login, "SYST" and the listing of the target
// folder, below the login folder.
int firstListing(const _kqFtpSettings& settings, bool trace, bool askForTls, _kqFtpSession& session) {
    if (!session.open(settings, askForTls)) return CURLE_FAILED_INIT;
    session.trace = trace;
    session.logReceived = true;
    return session.list(settings.fPath, nullptr, nullptr, "SYST");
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

// Opens the connection and logs in, encrypted where the server offers TLS. When it
// agreed to TLS but the encrypted connection failed (its certificate could not be
// verified), the password has not gone out: an ftp:// login goes again without TLS,
// said once, and a server that refuses it before the password requires encryption.
bool logIn(const _kqFtpSettings& settings, bool trace, _kqFtpSession& session, _kqFtpStepContext& context) {
    const auto failed = [&](const QString& why) {
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to connect to FTP or ftp directory not right %1;   %2!")
                        .arg(serverForLog(settings), why));
        return false;
    };
    int result = firstListing(settings, trace, true, session);
    const char* failure = tlsFailure(result);
    if (failure && !session.passwordSent() && serverScheme(settings.fServer) == QLatin1StringView("ftp")) {
        const bool certificate = result == CURLE_PEER_FAILED_VERIFICATION;
        const QString reason = QLatin1StringView(failure) + QStringLiteral(": ") + session.errorText();
        result = firstListing(settings, trace, false, session);
        if (result == CURLE_LOGIN_DENIED && !session.passwordSent()) {
            QString why = QStringLiteral("the server requires encryption (%1), and %2").arg(session.errorText(), reason);
            if (certificate) why += QStringLiteral("; ") + trustAdvice();
            return failed(why);
        }
        if (result == CURLE_OK || session.passwordSent())
            context.log(kqLogWarning, kqlfNone,
                        QStringLiteral("%1%2; the login went unencrypted!").arg(reason.first(1).toUpper(), reason.sliced(1)));
    }
    if (result == CURLE_OK) return true;
    if (result == CURLE_FAILED_INIT) {
        context.log(kqLogError, kqlfNoLineBreak, QStringLiteral("Unable to initialise FTP!"));
        return false;
    }
    if (result == CURLE_PEER_FAILED_VERIFICATION) return failed(session.errorText() + QStringLiteral("; ") + trustAdvice());
    return failed(folderTried(settings, result, session) + session.errorText());
}

}  // namespace

std::optional<_kqFtpConnected> connectToServer(const _kqFtpSettings& settings, bool trace,
                                               const _kqFtpListingClock& clock, _kqFtpSession& session,
                                               _kqFtpStepContext& context, _kqFtpEntryList& scratch) {
    if (context.abortRequested()) return std::nullopt;
    disconnectFromServer(session, context);
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Connecting to FTP %1 ...").arg(serverForLog(settings)));
    if (!logIn(settings, trace, session, context)) return std::nullopt;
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
