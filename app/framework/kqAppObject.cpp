// __KQlog and __KQ: the log call with its UI signal, the application's own UI output
// (message boxes), the Qt message handler and the shutdown.

#include "kqApplication.h"

#include "kqGlobalConfig.h"
#include "kqLogFile.h"
#include "kqLogLine.h"
#include "kqLogPaneBuffer.h"
#include "kqMessageBox.h"
#include "kqOSError.h"
#include "kqStringQt.h"

#include <QApplication>
#include <QMutex>
#include <QPlainTextEdit>
#include <QSplashScreen>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

std::atomic<__KQ*> liveApplication{nullptr};

// Qt messages that say nothing to a farm administrator.
constexpr const char* ignoredQtMessages[] = {
    "This implementation does not support subelements",
    "Untested Windows version",
    "This tablet device",
    "iCCP: known incorrect sRGB profile",
    // Qt's offscreen and minimal platforms (tests, the demo, servers without a display).
    "does not support propagateSizeHints()",
};

// A program ended by a fatal Qt message ends with this, as main does when its start-up
// fails (-1).
constexpr int fatalExitCode = 255;

// A Qt message that comes while no log file is named: one line on standard error. A
// fatal one ends the program there, with its reason and a non-zero exit code, instead of
// Qt's abort and its core: before the start-up it is one that keeps the program from
// starting at all (no platform plug-in could be made: no display).
void reportOnStandardError(const QString& program, QtMsgType type, const QMessageLogContext& context,
                           const QString& text) {
    const QString reason = qFormatLogMessage(type, context, text).simplified();
    const QString line = program + (type == QtFatalMsg ? QLatin1String(": fatal: ") : QLatin1String(": ")) + reason + u'\n';
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    if (type == QtFatalMsg) _exit(fatalExitCode);
}

// A refused message box is worth a line in the files, never a box of its own.
void logRefusedMessageBox(const QString& why) {
    if (__KQ* application = __KQ::instance()) application->log(kqLogWarning, kqlfNoMessageBox | kqlfFilesOnly, why);
}

}  // namespace

__KQlog::__KQlog() : QObject(nullptr) {}

void __KQlog::log(int level, int flags, const QString& text) {
    if (!fileLevelOn(level)) return;
    QString copy = text;
    if ((level == kqLogCritical || level == kqLogError) && !hasLogFlag(flags, kqlfNoLineBreak)) copy += u'\n';
    logToFiles(level, flags, copy);
    if (hasLogFlag(flags, kqlfFilesOnly)) return;
    if (!appInfo.serviceNoUI) emit signalLogUI(level, flags, copy);
    appendToLogPane(level, flags, copy);
}

void __KQlog::slotLogUI(int level, int flags, QString text) {
    if (appInfo.serviceMode || hasLogFlag(flags, kqlfFilesOnly) || hasLogFlag(flags, kqlfNoMessageBox) ||
        !appInfo.guiAvailable || appInfo.serviceNoUI || level >= kqLogStartup)
        return;  // levels from the start-up's on are never shown in a box

    const QString shown = kqTidyForMessageBox(formatLogLine(level, flags, text));
    const bool fixedFont = hasLogFlag(flags, kqlfBoxFixedFont);
    if (level == kqLogCritical)
        messageBoxCritical(shown, QStringLiteral("Ok"), QString(), fixedFont);
    else
        messageBoxWarning(shown, QStringLiteral("Ok"), 90, QString(), fixedFont);
}

void __KQlog::slotLogFile(int level, int flags, QString text) { logToFiles(level, flags, text); }

void __KQlog::writeLog(int level, int flags, QString text) { log(level, flags, text); }

__KQ::__KQ(const _kqString<50>& appName) : logPaneMutex(std::make_unique<QMutex>()) {
    layoutMarker = kqLayoutMarker;
    appInfo.appType = kqAppTypeTest;
    appInfo.appName = appName;
    globalConfig->defineGlobalConfigKeys(this);
    appInfo.creatorThread = QThread::currentThread();
    liveApplication = this;
    setMessageBoxRefusalLog(logRefusedMessageBox);
}

__KQ::~__KQ() {
    shutdown();
    __KQ* self = this;
    if (liveApplication.compare_exchange_strong(self, nullptr)) setMessageBoxRefusalLog(nullptr);
}

__KQ* __KQ::instance() { return liveApplication; }

void __KQ::appendToLogPane(int level, int flags, const QString& text) {
    if (level < kqLogCritical || level > kqLogWarning) return;
    if (_kqLogPaneBuffer* buffer = logPaneBuffer.load(); buffer && buffer->isEnabled())
        buffer->append(formatLogLine(level, flags, text));
}

void __KQ::shutdown() {
    log(kqLogInfo, kqlfNoMessageBox, QStringLiteral("Closing KQ"));
    if (logMain) logMain->flush();
    deleteSplashScreen();
    log(kqLogInfo, kqlfNoMessageBox, QStringLiteral("Application Down"));
    for (_kqLogfile* file : {logMain.get(), logError.get(), logDetails.get()})
        if (file) file->flush();
    logPaneMutex.reset();
    closeLogs();
}

void __KQ::closeSplashScreen() {
    if (splash) splash->hide();
}

void __KQ::deleteSplashScreen() {
    closeSplashScreen();
    // After the QApplication is gone (a program that returns from main without its
    // shutdown) a widget cannot be deleted any more; the process ends with it.
    if (QCoreApplication::instance()) delete splash;
    splash = nullptr;
}

void __KQ::appendBufferedLogToWidget() {
    if (!logWidget || !logMain) return;
    const QString buffered = logMain->bufferedText();
    if (!buffered.isEmpty()) logWidget->appendPlainText(buffered);
}

void __KQ::qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (__KQ* application = instance()) application->handleQtMessage(type, context, text);
}

void __KQ::handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    for (const char* ignored : ignoredQtMessages)
        if (text.contains(QLatin1String(ignored))) return;

    int level;
    switch (type) {
    case QtDebugMsg: level = kqLogQtDebug; break;
    case QtWarningMsg: level = kqLogWarning; break;
    case QtCriticalMsg: level = kqLogError; break;
    case QtFatalMsg: level = kqLogCritical; break;
    default: return;
    }
    // Before the start-up has named the log files the message goes to standard error and
    // opens no box (the platform that would show it may be what failed).
    const bool logsNamed = logMain && logMain->hasLogFileName();
    if (!logsNamed && (type == QtFatalMsg || fileLevelOn(level)))
        reportOnStandardError(appInfo.appName.toQString(), type, context, text);
    if (!fileLevelOn(level)) return;

    const QString message = QLatin1String("Qt: ") + text;
    logToFiles(level, 0, message);
    QString shown = formatLogLine(level, 0, message);
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        const QString osError = QLatin1String("Last OS errror: ") + kqLastOSError(-1).toQString();
        logToFiles(kqLogError, kqlfNone, osError);
        shown = formatLogLine(kqLogError, kqlfNone, osError);
    }
    if (logMain) logMain->flush();

    const QCoreApplication* qtApplication = QCoreApplication::instance();
    if (!logsNamed || appInfo.serviceNoUI || !qtApplication || QThread::currentThread() != qtApplication->thread())
        return;
    if (logWidget) {
        if (!logPaneMutex) return;
        const QMutexLocker lock(logPaneMutex.get());
        logWidget->appendPlainText(shown);
        return;
    }
    if (type == QtDebugMsg) return;

    // A Qt warning raised while its own box is up must not open box after box.
    static bool showing = false;
    if (showing) return;
    showing = true;
    shown.replace(u';', QLatin1String(".\n"));
    if (type == QtFatalMsg)
        messageBoxCritical(shown, QStringLiteral("Ok"));
    else
        messageBoxWarning(shown, QStringLiteral("Ok"), 45);
    showing = false;
}
