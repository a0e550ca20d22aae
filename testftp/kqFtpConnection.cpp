// Step 2 (the connection and the clock offset) and the end of the connection.

#include "kqFileHelpers.h"
#include "kqFtpListing.h"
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

// Uploads the probe file and reads its time back from the listing: the difference of
// the two clocks, plus 90 seconds, is taken off every remote time.
std::optional<int64_t> measureClockOffset(const _kqFtpSettings& settings, const _kqFtpListingClock& clock,
                                          _kqFtpSession& session, _kqFtpStepContext& context,
                                          _kqFtpEntryList& scratch) {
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
    int result = session.upload(settings.fPath + QLatin1StringView(kqFtpProbeName), probe.get());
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
    result = session.list(settings.fPath, "LIST", &reader);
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
    scratch.clear();
    if (serverTime == 0) {
        context.log(kqLogError, kqlfNoLineBreak, QStringLiteral("Unable to get ftpTimer time from ftp!"));
        return std::nullopt;
    }

    const int64_t offset = serverTime - localTime.seconds;
    _kqTime server;
    server.seconds = serverTime;
    context.log(kqLogFtpStep, kqlfNone,
                QStringLiteral("Connected; Time Diff %1 h:m,s ; Local Time %2 ; FTP Server Time %3")
                    .arg(clockOffsetText(offset), localTime.asString(), server.asString()));
    return offset + 90;
}

}  // namespace

std::optional<int64_t> connectToServer(const _kqFtpSettings& settings, bool trace, const _kqFtpListingClock& clock,
                                       _kqFtpSession& session, _kqFtpStepContext& context, _kqFtpEntryList& scratch) {
    if (context.abortRequested()) return std::nullopt;
    disconnectFromServer(session, context);
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Connecting to FTP %1 ...").arg(serverForLog(settings)));
    if (!session.open(settings)) {
        context.log(kqLogError, kqlfNoLineBreak, QStringLiteral("Unable to initialise FTP!"));
        return std::nullopt;
    }
    session.trace = trace;
    session.logReceived = true;

    // Login, "SYST" and the listing of the target folder.
    if (session.list(settings.fPath, nullptr, nullptr, "SYST") != CURLE_OK) {
        context.log(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to connect to FTP or ftp directory not right %1;   %2!")
                        .arg(serverForLog(settings), session.errorText()));
        return std::nullopt;
    }
    return measureClockOffset(settings, clock, session, context, scratch);
}

void disconnectFromServer(_kqFtpSession& session, _kqFtpStepContext& context) {
    if (!session.isOpen()) return;
    session.logReceived = true;
    session.trace = true;
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Disconnecting from FTP..."));
    session.close();
}
