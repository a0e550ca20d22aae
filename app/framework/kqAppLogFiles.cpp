// The names of the log files: after the host, in the installation's log folder.

#include "kqApplication.h"

#include "kqCrashFilter.h"
#include "kqFallbackLog.h"
#include "kqHostName.h"
#include "kqLogFile.h"
#include "kqPlatformEnvironment.h"
#include "kqStringQt.h"
#include "kqTempFile.h"

namespace {

// Names of the three log files are cut to this many Latin-1 bytes.
constexpr qsizetype logFileNameCapacity = 500;

void nameLog(_kqLogfile* log, const QString& path) {
    if (log) log->setLogFileName(QString::fromLatin1(path.toLatin1().left(logFileNameCapacity)));
}

// -1 stands for "no file" when the log object is gone; the crash filter receives it as it is.
int descriptorOf(_kqLogfile* log) { return log ? log->openDescriptor() : -1; }

}  // namespace

QString kqFallbackLogPath() {
    QString account = QString::fromStdString(kqPlatform::userName());
    // A name the account database does not know is written as the user id.
    if (account.isEmpty() || account.contains(u'/')) account = QString::number(kqPlatform::userId());
    return kqTempFolder() + QLatin1String("/korvaq_") + account + QLatin1String(".txt");
}

bool __KQSDK::setupLogFiles(bool, bool keepHost) {
    const _kqCommandLine line = commandLine();
    // With keepHost set, the host name found earlier stays, and no start-up lines are logged.
    if (!keepHost) {
        log(kqLogStartup, kqlfNone, QStringLiteral("Application Init..."));
        appInfo.hostFromCommandLine = 0;
        appInfo.hostName = lookupHostName();
        // i + 1 < count guarantees the switch has a value after it; with several -OMName/-OMN
        // switches the last one wins.
        for (int i = 1; i + 1 < line.count(); ++i) {
            if (!line.isSwitch(i, QLatin1String("-OMName")) && !line.isSwitch(i, QLatin1String("-OMN"))) continue;
            QString host = line.raw(i + 1).left(appInfo.hostName.capacity);
            if (!host.isEmpty()) host[0] = host.at(0).toUpper();
            appInfo.hostName = host;
            appInfo.hostFromCommandLine = 1;
        }
    }
    // Up to here logToFiles dropped every line; from now on lines reach the files just named
    // below.
    appInfo.holdFileLog = 0;

    const QString folder = paths.log.toQString();
    const QString host = appInfo.hostName.toQString();
    nameLog(logError.get(), folder + QLatin1String("_ERROR.txt"));
    nameLog(logMain.get(), folder + QLatin1String("TEST_") + host + QLatin1String(".txt"));
    nameLog(logDetails.get(), folder + QLatin1String("TEST_") + host + QLatin1String("_details.txt"));
    // The crash filter gets the descriptors only after the names are set, so a crash report goes
    // to the real main and error logs.
    kqCrashFilter::setReport(descriptorOf(logMain.get()), descriptorOf(logError.get()), errorEntryHeader());

    if (!keepHost) log(kqLogStartup, kqlfNone, QStringLiteral("Application Init done"));
    return true;
}
