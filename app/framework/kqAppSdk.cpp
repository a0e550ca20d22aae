// __KQSDK: the data of the application object and the path of a message into the log files.

#include "kqApplication.h"

#include "kqCrashFilter.h"
#include "kqFallbackLog.h"
#include "kqGlobalConfig.h"
#include "kqLogFile.h"
#include "kqLogLine.h"
#include "kqStringQt.h"

namespace {

// Passed to each _kqLogfile as its limit; only the error log is made to write every line.
constexpr int mainLogLimit = 768000;
constexpr int errorLogLimit = 0x500000;
constexpr int detailsLogLimit = 0x300000;
// An error entry longer than 2,500,000 characters is replaced by a marker and its first 500
// characters.
constexpr qsizetype longestErrorEntry = 2500000;
constexpr qsizetype truncatedErrorEntry = 500;

}  // namespace

// sdkSize is a quint16, so the object must stay below 64 KiB for the recorded size to be exact.
static_assert(sizeof(__KQSDK) <= 0xFFFF, "the recorded size is 16 bits wide");

__KQSDK::__KQSDK()
    : sdkSize(quint16(sizeof(__KQSDK))),
      logMain(std::make_unique<_kqLogfile>(mainLogLimit)),
      logError(std::make_unique<_kqLogfile>(errorLogLimit, _kqLogfile::Writing::EveryLine)),
      globalConfig(std::make_unique<_globalConfig>()),
      logDetails(std::make_unique<_kqLogfile>(detailsLogLimit)) {
    appInfo.consoleMode = 0;
    _kqTime::testIfOfsetIsRight(true);
}

__KQSDK::~__KQSDK() { closeLogs(); }

bool __KQSDK::fileLevelOn(int level) const {
    // False once closeLogs has released globalConfig, and for any level outside the table.
    return globalConfig && level >= 0 && level < kqLogLevelCount && globalConfig->logLevelFile[level];
}

void __KQSDK::log(int level, int flags, const QString& text) {
    // A critical line marks criticalSeen and releases the hold even when its level is switched off
    // for files.
    if (level == kqLogCritical) {
        criticalSeen = 1;
        appInfo.holdFileLog = 0;
    }
    if (!fileLevelOn(level)) return;
    logToFiles(level, flags, text);
}

bool __KQSDK::kqsdkHasValidMemSize() {
    log(kqLogStartup, kqlfNone, QStringLiteral("kqsdkHasValidMemSize... "));
    // sdkSize was set from sizeof in the constructor; a mismatch means the object's layout differs
    // from the one this code was built with.
    if (sdkSize == sizeof(__KQSDK)) return true;
    // The size the object records against the size this program was built with, then
    // where the running-program record lies in it.
    const auto appInfoAt = reinterpret_cast<const char*>(&appInfo) - reinterpret_cast<const char*>(this);
    log(kqLogError, kqlfNone,
        QStringLiteral("KQ data structure has wrong size (%1 != %2) (%3 != %4)")
            .arg(sdkSize)
            .arg(sizeof(__KQSDK))
            .arg(appInfoAt)
            .arg(appInfoAt));
    return false;
}

QString __KQSDK::formatLogLine(int level, int flags, const QString& text) const {
    // The mask is applied to the text before formatting; the line is stamped with the current
    // hour, minute and second.
    return kqFormatLogLine(level, flags, logMask.masked(text), QLatin1Char(logSeparator),
                           _kqTime(true).asStringHourMinSec());
}

void __KQSDK::logToFiles(int level, int flags, const QString& text) {
    if (!fileLevelOn(level)) return;
    // A crash message releases the hold and makes the main log write every line, so the lines that
    // follow reach the disk at once.
    if (kqIsCrashMessage(level, text)) {
        criticalSeen = 1;
        appInfo.holdFileLog = 0;
        if (logMain) logMain->setWriteEveryLine(true);
    }
    // While the hold is set, lines are dropped here, not queued.
    if (appInfo.holdFileLog) return;

    const QString line = formatLogLine(level, flags, text);
    if (level <= kqLogError) writeErrorLog(level, line);
    // With detailsLevel at 0 or above, every line goes to the details log, and only levels below
    // it also go to the main log. Example: with detailsLevel 3, a level 2 line goes to both files
    // and a level 5 line to details only. With detailsLevel below 0, everything goes to the main
    // log.
    if (detailsLevel >= 0 && logDetails) logDetails->addLog(line);
    if ((detailsLevel < 0 || level < detailsLevel) && logMain) logMain->addLog(line);
}

void __KQSDK::writeErrorLog(int level, const QString& line) {
    // Although logToFiles sends every level up to kqLogError here, only critical and error lines
    // are written.
    if ((level != kqLogCritical && level != kqLogError) || appInfo.holdFileLog || !logError) return;
    QString entry = line;
    if (entry.size() > longestErrorEntry)
        entry = QLatin1String("!!!MESSAGE TRUNCATED!!!! ") + entry.left(truncatedErrorEntry);
    logError->addLog(errorEntryHeader() + entry + QLatin1String("\r\n"));
}

// The file is shared by every farm program of the installation: each entry names its host.
QString __KQSDK::errorEntryHeader() const {
    return u'[' + appInfo.hostName.toQString() + QLatin1String("]  ") + QLatin1String(kqVersionText) +
           QLatin1String("\r\n");
}

void __KQSDK::flushLogs() {
    // Only logs that have a file name are flushed; one never named keeps its buffered lines.
    for (_kqLogfile* file : {logMain.get(), logDetails.get(), logError.get()})
        if (file && file->hasLogFileName()) file->flush();
}

void __KQSDK::closeLogs() {
    log(kqLogStartup, kqlfNoMessageBox, QStringLiteral("KQ app closed"));
    log(kqLogInfo, kqlfFilesOnly,
        QStringLiteral("##################SHUTDOWN#########################################################"));
    if (logMain) {
        // Lines logged before any file was named are flushed to the per-user file in the temp
        // folder rather than being lost.
        if (!appInfo.holdFileLog && !logMain->hasLogFileName())
            logMain->setLogFileName(kqFallbackLogPath());
        logMain->flush();
    }
    // From here on no line reaches a file; on a second call (shutdown, then the destructor)
    // globalConfig is gone, so both log calls above return early.
    appInfo.holdFileLog = 1;
    // Descriptors of -1 clear the crash report before the files it pointed at are destroyed.
    kqCrashFilter::setReport(-1, -1, QString());  // the descriptors close with the logs
    logMain.reset();
    logError.reset();
    logDetails.reset();
    globalConfig.reset();
}
