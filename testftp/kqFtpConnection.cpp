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

// Removes what a clock probe that failed left on the server (a store the server failed
// after it began, vsftpd's when the data connection's TLS fails; a probe whose check
// failed), so that a run that ends at step 2 leaves the server as it was: only where the
// server answered the failure. A connection it dropped may come back as another server's,
// or not at all.
void removeProbe(const QString& probeOnServer, _kqFtpSession& session, _kqFtpStepContext& context) {
    if (session.command("DELE", probeOnServer) == CURLE_OK) return;
    context.log(kqLogFtpDetail, kqlfNone,
                QStringLiteral("Unable to remove ftpTimer file on ftp; %1; %2!").arg(probeOnServer, session.errorText()));
}

// One try of step 2, once the run has logged in. Where a connection breaks anywhere in the
// first, or an operation of it fails as one that may do better later (refused for the moment,
// answered late or unclearly), the step goes again whole, on a new connection, and what
// failed in the first is not said.
class StepTry {
public:
    StepTry(const _kqFtpSession& session, bool last)
        : last(last), session(session), brokenBefore(session.breaksSoFar().count()) {}
    // The operation just made failed: whether this try goes again for it.
    bool goesAgain() {
        if (!again && !last && session.breaksSoFar().loggedInBefore() && session.mayDoBetterLater()) {
            again = true;
            why = session.errorText();
        }
        return wentAgain();
    }
    // Whether this try goes again: a failure said so, or a connection broke in it.
    bool wentAgain() const { return again || (!last && session.breaksSoFar().count() > brokenBefore); }
    // Why, as the failure or the break says it.
    QString whyAgain() const { return again ? why : session.breaksSoFar().lastBreak(); }

    const bool last;

private:
    const _kqFtpSession& session;
    const int brokenBefore;
    bool again = false;
    QString why;
};

// The last entry of a listing named as the clock probe; null where none is.
const _FtpFileEntry* listedProbe(const _kqFtpEntryList& listed) {
    const _FtpFileEntry* probe = nullptr;
    for (int i = 0; i < listed.count(); ++i)
        if (std::strcmp(listed[i].name.c_str(), kqFtpProbeName) == 0) probe = &listed[i];
    return probe;
}

// Uploads the probe file, reads its time back from the listing and asks the server
// about it (to the second, and whether it finds it by other names): the difference of
// the two clocks, plus a margin, is taken off every remote time. `probeListed`: the first
// listing of the folder showed the probe of the run before.
std::optional<_kqFtpConnected> measureClockOffset(const _kqFtpSettings& settings, const QString& serverFolder,
                                                  const _kqFtpListingClock& clock, _kqFtpSession& session,
                                                  _kqFtpStepContext& context, bool probeListed,
                                                  _kqFtpEntryList& scratch, StepTry& attempt) {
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
    // Over TLS, a store the server refuses while its data connection's handshake is under
    // way may cost the control connection (the session's store says how), so that a server
    // that stores nothing over files would cost every later run a second login: there, the
    // probe of the run before, which the first listing showed, goes first. So does one the
    // step's first try left, where it goes again.
    if ((session.isEncrypted() || attempt.last) && probeListed) session.sequence({{"DELE", probeOnServer, true}});
    // A server that will not overwrite a file refuses the probe of the run before: that
    // one goes first (STOR, DELE, STOR). Only then may a refusal be one of the whole path.
    int result = session.uploadWhereAFileMayStand(probeOnServer, probe.get());
    bool refusesOverwrites = false;
    if (result == CURLE_UPLOAD_FAILED) {
        const bool refusedTheName = session.refusedTheName();
        // It may not be there: its refusal says nothing of the path.
        refusesOverwrites = session.sequence({{"DELE", probeOnServer, true}}) == CURLE_OK &&
                            session.lastSequence().answer(0).verdict == _kqFtpVerdict::confirmed && refusedTheName;
        std::rewind(probe.get());
        result = session.upload(probeOnServer, probe.get());
    }
    if (result != CURLE_OK) {
        // The session said in one line why the run stops.
        if (session.sendsNothingMore() || attempt.goesAgain()) return std::nullopt;
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to upload ftpTimer file to ftp; %1! Error #%2")
                        .arg(session.errorText())
                        .arg(result));
        // A store refused before it began made nothing.
        if (session.transferBegan() && session.failureAnswered()) removeProbe(probeOnServer, session, context);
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
        if (session.sendsNothingMore() || attempt.goesAgain()) return std::nullopt;
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to check ftpTimer file on ftp; %1! Error #%2")
                        .arg(session.errorText())
                        .arg(result));
        scratch.clear();
        if (session.failureAnswered()) removeProbe(probeOnServer, session, context);
        return std::nullopt;
    }

    const _FtpFileEntry* listed = listedProbe(scratch);
    int64_t serverTime = listed ? listed->time : 0;
    if (serverTime == 0) {
        scratch.clear();
        // Listed without it: a server that could not open the folder may still say the
        // listing went well, in words of its own.
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to get ftpTimer time from ftp; %1 is not in the listing of %2; the server "
                                   "says %3!")
                        .arg(probeOnServer, serverFolder, session.lastReplyWords()));
        removeProbe(probeOnServer, session, context);
        return std::nullopt;
    }
    _kqFtpServerRules rules = learnServerRules(probeOnServer, scratch, serverTime, session);
    rules.refusesOverwrites = refusesOverwrites;
    session.setSizeTells(rules.sizeTells);
    scratch.clear();
    // What a broken connection kept the server from telling.
    if (attempt.wentAgain()) return std::nullopt;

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
        // The folder where it reported one that is not empty.
        const QString folder = bytes && !bytes->isEmpty() ? shownName(QByteArrayView(*bytes)) + QStringLiteral("; ") : QString();
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to use the login folder of the FTP server; %1%2!")
                        .arg(folder, QLatin1StringView(refusal)));
        return std::nullopt;
    }
    const QString login = targetFolder(QString::fromUtf8(*bytes));
    session.setLoginFolder(login);
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("login folder; %1!").arg(login));
    return login + settings.fPath.sliced(1);
}

// The first operation of the connection: login, "SYST" and the listing of the target
// folder, below the login folder, into `listed`. On a session that is open (step 2 again):
// on a new connection, below its login folder.
int firstListing(const _kqFtpSettings& settings, bool trace, bool askForTls, _kqFtpSession& session,
                 const _kqFtpListingClock& clock, _kqFtpEntryList& listed, bool again) {
    listed.clear();
    if (again) {
        session.connectAgain();
        session.setLoginFolder({});
    } else if (!session.open(settings, askForTls)) {
        return CURLE_FAILED_INIT;
    }
    session.trace = trace;
    session.logReceived = true;
    _kqFtpListingReader reader(clock, listed);
    const int result = session.list(settings.fPath, nullptr, &reader, "SYST");
    if (result == CURLE_OK) reader.finish();
    return result;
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

// Why the first operation failed, with what to do where the run can tell: a handshake
// that failed, a server that refuses encrypted data after an encrypted login, and a
// scheme that does not fit the port (a certificate that failed: the session's error text
// says it all).
QString whyNotConnected(const _kqFtpSettings& settings, int result, const _kqFtpSession& session) {
    if (session.connectionBroke()) return session.errorText();
    const QString scheme = serverScheme(settings.fServer);
    if (kqFtpIsHandshakeFailure(result)) {
        QString why = QStringLiteral("the encrypted connection could not be made: ") + session.errorText();
        // OpenSSL's words for a first answer that is no TLS record: a greeting in plain text.
        if (scheme == QLatin1StringView("ftps") && session.errorText().contains(QLatin1StringView("wrong version number")))
            why += QStringLiteral("; the port answers in plain text: it expects ftp:// (encrypted where the server "
                                  "offers TLS)");
        return why;
    }
    if (result == CURLE_USE_SSL_FAILED && session.isEncrypted())
        return QStringLiteral("the server refuses encrypted data connections (PROT P), and nothing goes in clear after "
                              "an encrypted login: ") +
               session.errorText();
    if (result == CURLE_OPERATION_TIMEDOUT && !session.serverSpoke() && scheme == QLatin1StringView("ftp"))
        return session.errorText() + QStringLiteral("; the server sent no greeting: a port that waits for TLS from the "
                                                    "start expects ftps://, or the server does not answer");
    return folderTried(settings, result, session) + session.errorText();
}

// Opens the connection and logs in, encrypted where the server offers TLS; the first
// listing (of fPath) goes to `listed`. Once a connection of the run began a TLS handshake
// (the server took AUTH TLS, whatever the code of its reply), the run goes on encrypted or
// not at all: a certificate or a handshake that fails ends it before the login, and so
// does whatever fails after it. Only a server that refuses AUTH TLS gets a login in
// clear, said once.
bool logIn(const _kqFtpSettings& settings, bool trace, _kqFtpSession& session, _kqFtpStepContext& context,
           const _kqFtpListingClock& clock, _kqFtpEntryList& listed, StepTry& attempt) {
    int result = firstListing(settings, trace, true, session, clock, listed, attempt.last);
    if (result == CURLE_USE_SSL_FAILED && !session.tls().begun && !attempt.last) {
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("%1; the server offers no encryption; the login goes unencrypted!")
                        .arg(serverForLog(settings)));
        result = firstListing(settings, trace, false, session, clock, listed, false);
    }
    // The session said in one line why the run stops.
    if (result == CURLE_OK || session.sendsNothingMore() || attempt.goesAgain()) return result == CURLE_OK;
    if (result == CURLE_FAILED_INIT) {
        context.log(kqLogError, kqlfNoLineBreak, QStringLiteral("Unable to initialise FTP!"));
        return false;
    }
    context.log(kqLogError, kqlfNoLineBreak,
                QStringLiteral("Unable to connect to FTP or ftp directory not right %1;   %2!")
                    .arg(serverForLog(settings), whyNotConnected(settings, result, session)));
    return false;
}

// One try of step 2: the login and the first listing, the login folder, the clock probe.
std::optional<_kqFtpConnected> tryToConnect(const _kqFtpSettings& settings, bool trace,
                                            const _kqFtpListingClock& clock, _kqFtpSession& session,
                                            _kqFtpStepContext& context, _kqFtpEntryList& scratch,
                                            StepTry& attempt) {
    const bool loggedIn = logIn(settings, trace, session, context, clock, scratch, attempt);
    // The probe of the run before, as a file of the folder's first listing.
    const _FtpFileEntry* listed = listedProbe(scratch);
    const bool probeListed = listed && !listed->isDir;
    scratch.clear();
    if (!loggedIn) return std::nullopt;
    std::optional<QString> serverFolder = folderBelowLogin(settings, session, context);
    if (!serverFolder) return std::nullopt;
    return measureClockOffset(settings, *serverFolder, clock, session, context, probeListed, scratch, attempt);
}

}  // namespace

std::optional<_kqFtpConnected> connectToServer(const _kqFtpSettings& settings, bool trace,
                                               const _kqFtpListingClock& clock, _kqFtpSession& session,
                                               _kqFtpStepContext& context, _kqFtpEntryList& scratch) {
    if (context.abortRequested()) return std::nullopt;
    disconnectFromServer(session, context);
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Connecting to FTP %1 ...").arg(serverForLog(settings)));
    for (const bool last : {false, true}) {
        StepTry attempt(session, last);
        std::optional<_kqFtpConnected> connected = tryToConnect(settings, trace, clock, session, context, scratch, attempt);
        if (!attempt.wentAgain() || context.abortRequested()) return connected;
        context.log(kqLogFtpDetail, kqlfNone,
                    QStringLiteral("Connecting to FTP again; %1: step 2 goes again on a new connection!")
                        .arg(attempt.whyAgain()));
    }
    return std::nullopt;
}

void disconnectFromServer(_kqFtpSession& session, _kqFtpStepContext& context) {
    if (!session.isOpen()) return;
    session.logReceived = true;
    session.trace = true;
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Disconnecting from FTP..."));
    session.close();
}
