// Step 2 (connection and clock offset) and the transfers on the open connection.

#include "kqFtpListing.h"
#include "kqFtpSync.h"
#include "kqFtpText.h"
#include "kqFileHelpers.h"
#include "kqOSError.h"
#include "kqRegularFile.h"
#include "kqStringQt.h"

#include <QFile>
#include <curl/curl.h>

#include <cstring>

void _kqFTPSync::afterFailedTransfer() {
    if (session.networkUnreachable()) requestAbort();
    if (session.timeoutsInARow() == maxTimeoutsInARow)
        logLine(kqLogError, kqlfNoLineBreak,
                QStringLiteral("The FTP server stopped answering: %1 time-outs in a row; the run stops its transfers!")
                    .arg(maxTimeoutsInARow));
}

bool _kqFTPSync::transfersStopped() const {
    return abortRequested || session.timeoutsInARow() >= maxTimeoutsInARow;
}

QString _kqFTPSync::serverForLog() const {
    return serverWithPort(current.fServer, current.fServerPort);
}

void _kqFTPSync::closeLocalFile() {
    if (!localFile) return;
    std::fclose(localFile);
    localFile = nullptr;
}

bool _kqFTPSync::connectFtp() {
    if (abortRequested) return false;
    closeConnection(true);
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("Connecting to FTP %1 ...").arg(serverForLog()));
    if (!session.open(current)) {
        logLine(kqLogError, kqlfNoLineBreak, QStringLiteral("Unable to initialise FTP!"));
        return false;
    }
    session.trace = verbose;
    session.logReceived = true;

    // Login, "SYST" and the listing of the target folder.
    if (session.list(current.fPath, nullptr, nullptr, "SYST") != CURLE_OK) {
        logLine(kqLogError, kqlfNoLineBreak,
                QStringLiteral("Unable to connect to FTP or ftp directory not right %1;   %2!")
                    .arg(serverForLog(), session.errorText()));
        return false;
    }
    return measureClockOffset();
}

// Uploads the probe file and reads its time back from the listing: the difference of
// the two clocks, plus 90 seconds, is taken off every remote time.
bool _kqFTPSync::measureClockOffset() {
    const QString probePath = current.localFolder + QLatin1StringView(kqFtpProbeName);
    {
        QFile probe;
        if (!kqOpenRegularFileForWrite(QFile::encodeName(probePath), probe)) {
            logLine(kqLogError, kqlfNoLineBreak,
                    QStringLiteral("Unable to create ftpTimer file '%1': %2!")
                        .arg(probePath, QString::fromLatin1(kqLastOSError8().c_str())));
            return false;
        }
        _kqTime written(true);
        probe.write(written.asString().left(25).toLatin1() + '\n');
    }
    _kqTime localTime;
    kqFileExists(probePath, &localTime, nullptr);

    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("Uploading  ftptimer ..."));
    closeLocalFile();
    localFile = kqOpenRegularFileStream(QFile::encodeName(probePath));
    if (!localFile) {
        logLine(kqLogWarning, kqlfNone, QStringLiteral("Unable to read local ftpTimer file!"));
        return false;
    }
    int result = session.upload(current.fPath + QLatin1StringView(kqFtpProbeName), localFile);
    closeLocalFile();
    if (result != CURLE_OK) {
        logLine(kqLogError, kqlfNoLineBreak,
                QStringLiteral("Unable to upload ftpTimer file to ftp; %1! Error #%2").arg(session.errorText()).arg(result));
        return false;
    }

    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("Changedir..."));
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("Downloading ftptimer ..."));
    // Only the probe's time is read here: names refused in this listing are reported
    // by step 3, which lists the folder again.
    ftpList.clear();
    _kqFtpListingReader reader({currentYear, startTime}, ftpList);
    result = session.list(current.fPath, "LIST", &reader);
    if (result != CURLE_OK) {
        logLine(kqLogError, kqlfNoLineBreak,
                QStringLiteral("Unable to check ftpTimer file on ftp; %1! Error #%2").arg(session.errorText()).arg(result));
        ftpList.clear();
        return false;
    }

    int64_t serverTime = 0;
    for (int i = 0; i < ftpList.count(); ++i)
        if (std::strcmp(ftpList[i].name.c_str(), kqFtpProbeName) == 0) serverTime = ftpList[i].time;
    ftpList.clear();
    if (serverTime == 0) {
        logLine(kqLogError, kqlfNoLineBreak, QStringLiteral("Unable to get ftpTimer time from ftp!"));
        return false;
    }

    clockOffsetSeconds = serverTime - localTime.seconds;
    _kqTime server;
    server.seconds = serverTime;
    logLine(kqLogFtpStep, kqlfNone,
            QStringLiteral("Connected; Time Diff %1 h:m,s ; Local Time %2 ; FTP Server Time %3")
                .arg(clockOffsetText(clockOffsetSeconds), localTime.asString(), server.asString()));
    clockOffsetSeconds += 90;
    return true;
}
