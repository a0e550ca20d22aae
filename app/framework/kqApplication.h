#pragma once
// The application object of a farm program: exactly one per program, made before the
// start-up runs. It owns the log files, the global configuration, the folder layout
// and the record of the running program, and offers the one log call all code uses:
// log(level, flags, text).
//
// Levels and flags: kqLogLevel and kqLogFlag (kqLogLevels.h).
//
// The classes: __KQSDK holds the data and writes the log files; __KQlog adds the Qt
// side (the UI signal and its slots); __KQ adds the window side and the start-up.

#include "kqAppInfo.h"
#include "kqAppPaths.h"
#include "kqCommandLine.h"
#include "kqLogMask.h"
#include "kqLogSink.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class _globalConfig;
class _kqLogfile;
class _kqLogPaneBuffer;
class QMessageLogContext;
class QMutex;
class QPlainTextEdit;
class QSplashScreen;

// The version of the application object's layout, recorded with its size.
inline constexpr quint16 kqSdkVersion = 0x0104;
// The marker words the full application object (__KQ) sets.
inline constexpr quint16 kqLayoutMarker = 3844;

class __KQSDK : public _kqLogSink {
public:
    __KQSDK();
    ~__KQSDK() override;
    __KQSDK(const __KQSDK&) = delete;
    __KQSDK& operator=(const __KQSDK&) = delete;

    // While the object is being built or torn down: a level-0 message lifts the file
    // hold, then the message goes to the files only.
    void log(int level, int flags, const QString& text) override;

    // The log line of a message at the current local time (credentials masked).
    QString formatLogLine(int level, int flags, const QString& text) const;
    // One message to the main, details and error logs, as the levels and the file hold
    // allow; a crash text lifts the hold for good.
    void logToFiles(int level, int flags, const QString& text);
    // One entry of the error log that every farm program of the installation shares.
    void writeErrorLog(int level, const QString& line);
    // The line before each error-log entry: "[host]   8.3.03".
    QString errorEntryHeader() const;
    // Writes what the logs hold in memory (lines wait there until the start-up names the
    // files, and the main and details logs write in blocks).
    void flushLogs();
    // The last lines, the main log's fallback name, then the logs and the configuration go.
    void closeLogs();

    // Determines the host name (unless keepHost), takes -OMName, names the three log
    // files and lifts the file hold. Always true.
    bool setupLogFiles(bool developer, bool keepHost);
    // The switches of the command line; verbose on the first pass (logs the arguments,
    // credentials masked).
    void parseCommandLine(const bool& verbose);
    _kqCommandLine commandLine() const { return _kqCommandLine(appInfo.argc, appInfo.argv); }

    // True when the level is one of 0 to 25 and switched on for the files.
    bool fileLevelOn(int level) const;

    // The start-up's check that the object was built with this program's layout: the
    // size the constructor recorded against the size the program was built with.
    bool kqsdkHasValidMemSize();

    quint16 sdkSize;                    // sizeof(__KQSDK), recorded by the constructor
    quint16 sdkVersion = kqSdkVersion;
    quint16 layoutMarker = 0;           // kqLayoutMarker once the object is a __KQ
    quint8 sdkReady = 0;                // set when SetupCfgSDK has finished
    std::atomic<quint8> criticalSeen{0};
    std::unique_ptr<_kqLogfile> logMain;
    std::unique_ptr<_kqLogfile> logError;
    std::unique_ptr<_globalConfig> globalConfig;
    _appPaths paths;
    _appInfo appInfo;
    char logSeparator = '|';
    qint8 detailsLevel = -1;  // >= 0: every line to the details log, lines below it also to the main log
    std::unique_ptr<_kqLogfile> logDetails;
    _kqLogMask logMask;
};

// A titled list of up to 20 names on the log side of a farm program; no program here
// fills it.
struct _kqLogNameList {
    static constexpr int capacity = 20;
    _kqString<50> title;
    _kqString<50> names[capacity];
    qint32 count = 0;
    quint8 flag = 0;
};

class __KQlog : public QObject, public __KQSDK {
    Q_OBJECT

public:
    __KQlog();

    void log(int level, int flags, const QString& text) override;

    _kqLogNameList nameList;

signals:
    void signalLogUI(int kqLog_level, int error_ID, QString error_msg);

public slots:
    // The application's own UI output: message boxes for levels below 10.
    void slotLogUI(int kqLog_level, int error_ID, QString error_msg);
    void slotLogFile(int kqLog_level, int error_ID, QString error_msg);
    void writeLog(int kqLog_level, int flags, QString error_msg);

protected:
    // A message that reached the UI signal, for a program's own log pane.
    virtual void appendToLogPane(int, int, const QString&) {}
};

class __KQ : public __KQlog {
public:
    explicit __KQ(const _kqString<50>& appName);
    ~__KQ() override;

    // The live application object (the last one built), or null.
    static __KQ* instance();

    // The start-up of a farm program (splash, root, version, log files, folders, user,
    // configuration, style, local data folder, clock check). False when the program
    // cannot run: no installation root, or a folder that cannot be created.
    bool SetupCfg(int& argc, char** argv, const bool& defaultDark);
    bool SetupCfgSDK(int& argc, char** argv);
    // The configuration and log folders; new ones are opened to every account.
    bool createFolders();
    void setFolderRightsReadAll(const QString& path);
    void setFolderRightsReadWriteAll(const QString& path);
    void readUserAndProcess();
    // "<program>  8.3.03    kqVer<version.info>      "
    QString versionLine() const;

    // globalconfig.ini of the installation (or of the -loadstatus folder), then the
    // command line again, so that its values win.
    bool loadGlobalConfig();
    // Writes globalconfig.ini there, its save history naming this computer, program and user.
    bool writeGlobalConfig();

    void showSplashMessage(const QString& text);
    void closeSplashScreen();
    void deleteSplashScreen();

    // A widget that shows the log (the Qt messages and, once, the main log's buffered text).
    void setLogWidget(QPlainTextEdit* widget) { logWidget = widget; }
    void appendBufferedLogToWidget();

    // Install before the QApplication is made: qInstallMessageHandler(__KQ::qtMessageHandler).
    // Until the start-up names the log files, Qt's messages go to standard error, and a
    // fatal one (no platform: no display) ends the program with its reason and 255.
    static void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    // The closing lines and the logs; a second call writes nothing.
    void shutdown();

    quint32 paneMarkerBefore = kqLayoutMarker;
    // The buffer of a program's own log pane (not owned; null: none). Once set and
    // switched on, it takes the formatted lines of levels 0 to 2 from every thread; the
    // program clears the pointer before the buffer goes.
    std::atomic<_kqLogPaneBuffer*> logPaneBuffer{nullptr};
    quint32 paneMarkerAfter = kqLayoutMarker;

protected:
    void appendToLogPane(int level, int flags, const QString& text) override;

private:
    void handleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
    void readVersion();
    // Where globalconfig.ini is read from and written to.
    QString globalConfigPath() const;
    void installStyle(const bool& defaultDark);

    QPlainTextEdit* logWidget = nullptr;
    std::unique_ptr<QMutex> logPaneMutex;  // guards logWidget against the Qt message handler
    QSplashScreen* splash = nullptr;
};
