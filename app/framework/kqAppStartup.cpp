// The start-up of a farm program: SetupCfg and what it calls.

#include "kqApplication.h"

#include "kqAccessControl.h"
#include "kqApplicationPath.h"
#include "kqCrashFilter.h"
#include "kqDuration.h"
#include "kqEnvironment.h"
#include "kqFirstLine.h"
#include "kqInstallLayout.h"
#include "kqGlobalConfig.h"
#include "kqLogFile.h"
#include "kqLogLine.h"
#include "kqOSError.h"
#include "kqPlatformEnvironment.h"
#include "kqPlatformFiles.h"
#include "kqPath.h"
#include "kqStringQt.h"
#include "kqStyle.h"
#include "kqStyleChoice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSplashScreen>
#include <QThread>

#include <cstdlib>
#include <ctime>

namespace {

// Messages shorter than this are padded with blanks by leftJustified, so the "v <version>" after
// them stays in one place in the right-aligned splash text; longer messages are not cut.
constexpr int splashTextWidth = 53;
constexpr qsizetype folderRightsPathCapacity = 250;

// Read and search for every account; what the owner has stays.
void grantReadToAll(const QString& folder) {
    // The folder goes through kqNativePath and Qt's file-name encoding, so the platform call gets
    // the path in the form and bytes the file system expects.
    kqPlatform::addPermissions(QFile::encodeName(kqNativePath(folder)).constData(), 0555);
}

// Only the owner of an entry may then delete or rename it.
void addStickyBit(const QString& folder) {
    kqPlatform::addPermissions(QFile::encodeName(kqNativePath(folder)).constData(), 01000, true);
}

// True only when the application object is a QApplication, the one kind that can show the splash
// and widgets; it is false before any application object exists, because qobject_cast of a null
// pointer yields null.
bool hasWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

// The steps run in a fixed order: splash, SetupCfgSDK (root, version, first naming of the logs),
// folders, user and process, configuration, logs again, style, application names, local path,
// clock check. It returns false only when SetupCfgSDK fails or a folder cannot be made, and the
// splash is deleted on both of those paths.
bool __KQ::SetupCfg(int& argc, char** argv, const bool& defaultDark) {
    // whole spans the entire start-up; step is restarted by each timing call, so each "time -"
    // line shows the span since the previous one.
    kqTimer whole, step;
    const auto timing = [&](const char* text) {
        log(kqLogStartup, kqlfNoMessageBox, QLatin1String(text) + step.restartAndString());
    };
    // Seeds the C random generator, from which kqFarmHostName draws the number of a
    // "NoHostNameSet_<n>" name.
    std::srand(unsigned(std::time(nullptr)));
    kqCrashFilter::install();
    // UniqueConnection keeps a second run of the start-up from connecting the slot twice, which
    // would show each UI message twice.
    connect(this, &__KQlog::signalLogUI, this, &__KQlog::slotLogUI, Qt::UniqueConnection);

    // The splash starts without an image, because its picture lies in the installation folder that
    // SetupCfgSDK has not found yet; it is made only once and never in console mode.
    if (!appInfo.consoleMode && hasWidgets() && !splash) splash = new QSplashScreen(QPixmap());
    showSplashMessage(QStringLiteral("Loading basics..."));
    if (!SetupCfgSDK(argc, argv)) {
        log(kqLogStartup, kqlfNone, QStringLiteral("SetupCfgSDK failed!"));
        deleteSplashScreen();
        return false;
    }
    // Now that the installation paths are known, the splash gets its picture from the installation
    // folder.
    if (splash) splash->setPixmap(QPixmap(kqNativePath(paths.sub.toQString() + QLatin1String(kqInstall::splashScreenName))));

    showSplashMessage(QStringLiteral("Init..."));
    log(kqLogInfo, kqlfNoMessageBox,
        QStringLiteral(
            "----- ----- ----- ----- ----- ----- ----- init cfg ----- ----- ----- ----- ----- ----- ----- "));
    log(kqLogInfo, kqlfNoMessageBox, QLatin1String("   ") + versionLine() + QLatin1String("  64bit"));
    if (appInfo.localCopyMode)
        log(kqLogInfo, kqlfNoMessageBox,
            QLatin1String("    running in local copy mode ") + kqApplicationPath(argv ? argv[0] : nullptr));
    timing("   time - initA: ");

    // createFolders has already logged which folder failed and the OS reason.
    if (!createFolders()) {
        deleteSplashScreen();
        return false;
    }
    timing("   time - init folder: ");
    log(kqLogInfo, kqlfNoMessageBox, QLatin1String("    shared KQ root is ") + paths.root.toQString());

    readUserAndProcess();
    log(kqLogInfo, kqlfNoMessageBox, QLatin1String("ProcessID: ") + QString::number(appInfo.processId));
    timing("   time - sys/NIC-info: ");

    // Without a configuration a program runs on the defaults; a program of type 1 also
    // writes them out.
    if (!loadGlobalConfig() && appInfo.appType == kqAppTypeWritesConfig) writeGlobalConfig();
    // This is the second naming of the log files; with keepHost the host name from the first call
    // stays, and the files are named again now that the configuration and the command line have
    // been read.
    setupLogFiles(false, true);
    timing("   time - globalconfig: ");

    // The style reads UIcolor and FontWin from the configuration, so it has to come after
    // loadGlobalConfig.
    installStyle(defaultDark);
    // These names are what QSettings and Qt's standard locations build their paths from.
    QCoreApplication::setOrganizationName(QStringLiteral("kq"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kq.farm"));
    QCoreApplication::setApplicationName(appInfo.appName.toQString());

    log(kqLogStartup, kqlfNoLineBreak, QStringLiteral("SetupCfg: setLocalPath..."));
    paths.setLocalPath();

    step.start();
    // A wrong offset only gives a warning; the start-up still succeeds.
    if (const int difference = _kqTime::testIfOfsetIsRight(false); difference != 0)
        log(kqLogWarning, kqlfNone,
            QStringLiteral("#########################################\nTime Offset is not right: %1  %2!\n"
                           "#########################################")
                .arg(difference)
                .arg(_kqTime::getTime_Start_OffSet()));
    log(kqLogDetail, kqlfNoMessageBox, QStringLiteral("Time Zone %1").arg(kqSec2hms(_kqTime::getTime_Start_OffSet())));

    log(kqLogStartup, kqlfNoMessageBox, QLatin1String("   time - all init:") + whole.restartAndString());
    log(kqLogInfo, kqlfNoMessageBox, QLatin1String("   ") + versionLine());
    log(kqLogInfo, kqlfNoMessageBox,
        QStringLiteral(
            "----- ----- ----- ----- ----- ----- ----- init done ----- ----- ----- ----- ----- ----- ----- "));
    // Flushing puts the whole init block into the file before the program goes on to build its UI.
    if (logMain) logMain->flush();
    showSplashMessage(QStringLiteral("Init app and UI..."));
    return true;
}

// Records the command line, parses it verbosely, finds the installation root, reads the version,
// names the log files for the first time and checks the object's layout. It is false when no root
// is found or the layout check fails, and sdkReady is set only on success.
bool __KQ::SetupCfgSDK(int& argc, char** argv) {
    appInfo.guiAvailable = 1;
    appInfo.creatorThread = QThread::currentThread();
    log(kqLogStartup, kqlfNoMessageBox, QStringLiteral("SetupCfgSDK"));
    log(kqLogThreads, kqlfNoMessageBox,
        QStringLiteral("Create KQ running in thread %1").arg(quintptr(QThread::currentThread()), 0, 16));

    appInfo.argc = argc;
    appInfo.argv = argv;
    // The first, verbose pass logs the arguments with credentials masked; loadGlobalConfig parses
    // again without echo, so that command-line values override the configuration.
    parseCommandLine(true);

    // commandLine() is built from appInfo.argc and argv, so it has to come after they are stored
    // above.
    const _kqCommandLine line = commandLine();
    QString renderAppsFolder;
    // When the switch is missing, renderAppsFolder stays empty; a value that is given is cut to
    // 100 characters.
    line.getCommandLineValue(QLatin1String("-render_apps_folder"), renderAppsFolder);
    const bool noRelinkRenderCfg = line.hasCommandLineSwitch(QLatin1String("-noRelinkRenderCfg"));
    const bool noRelinkDefaultCfg = line.hasCommandLineSwitch(QLatin1String("-noRelinkDefaultCfg"));

    QString diagnostic;
    // On failure, diagnostic holds the paths that were checked, and these go into the error below.
    if (!paths.pathsGetRootFromAppPath(line, diagnostic, appInfo.localCopyMode, noRelinkDefaultCfg, noRelinkRenderCfg,
                                       renderAppsFolder, appInfo.is64Bit)) {
        log(kqLogError, kqlfNoLineBreak,
            QStringLiteral("Unable to get KQ Root path; This executable was not started from a KQ directory.\n\n"
                           "The follwoing paths have been checked:\n%1")
                .arg(diagnostic));
        return false;
    }
    log(kqLogStartup, kqlfNone, QStringLiteral("pathsGetRootFromAppPath done"));

    readVersion();
    log(kqLogStartup, kqlfNone, QStringLiteral("version done"));

    setupLogFiles(false, false);
    // The size recorded by the constructor is checked against this build's size; on a mismatch the
    // start-up stops with sdkReady still 0.
    if (!kqsdkHasValidMemSize()) return false;
    sdkReady = 1;
    log(kqLogStartup, kqlfNone, QStringLiteral("SetupCfgSDK Done"));
    return true;
}

void __KQ::readVersion() {
    // When the file gives no first line, appInfo.version keeps its value; otherwise the line is
    // cut to the field's capacity.
    if (const auto first = kqFirstLineOfFile(paths.sub.toQString() + QLatin1String(kqInstall::versionInfoName)))
        appInfo.version = QString::fromLatin1(first->left(appInfo.version.capacity));
}

// For example, program "Monitor" with version.info "2.1" gives "Monitor <kqVersionText>
// kqVer2.1      ".
QString __KQ::versionLine() const {
    return QStringLiteral("%1 %2    kqVer%3      ")
        .arg(appInfo.appName.toQString(), QLatin1String(kqVersionText), appInfo.version.toQString());
}

// Folders that already exist are skipped and keep their rights. The loop stops at the first folder
// that cannot be made, and the folders made before it stay.
bool __KQ::createFolders() {
    const QString folders[] = {paths.cfgGlobal.toQString(), paths.cfgUser.toQString(), paths.log.toQString(),
                               paths.logUser.toQString()};
    for (const QString& folder : folders) {
        if (kqDirectoryExists(folder)) continue;  // an existing folder keeps its rights
        // A non-zero return is an OS error code, which kqLastOSError turns into text.
        if (const int error = kqPlatform::createFolders(QFile::encodeName(kqNativePath(folder)).constData(), 0777)) {
            log(kqLogCritical, kqlfNone,
                QLatin1String("Unable to create directory  '") + folder + QLatin1String("'\n") +
                    kqLastOSError(error).toQString());
            return false;
        }
        // The global configuration folder comes first in the array and gets read-only rights for
        // others; the user configuration folder and both log folders become writable for all.
        if (folder == folders[0])
            setFolderRightsReadAll(folder);
        else
            setFolderRightsReadWriteAll(folder);
    }
    return true;
}

// The rights come before the line about them: that line may be the one that creates
// the log file inside the folder, which then inherits them.
void __KQ::setFolderRightsReadAll(const QString& path) {
    grantReadToAll(path.left(folderRightsPathCapacity));
    log(kqLogInfo, kqlfNoMessageBox,
        QLatin1String("Setting read access all for folder '") + path + QLatin1String("' ..."));
}

void __KQ::setFolderRightsReadWriteAll(const QString& path) {
    // With a default ACL, so that the files farm programs create inside (the shared
    // error log) are open to every account too; and sticky, as /tmp is, so that no
    // account can remove or replace another's files there.
    setFullAccessForAll(_kqString<250>(path));
    addStickyBit(path.left(folderRightsPathCapacity));
    log(kqLogInfo, kqlfNoMessageBox,
        QLatin1String("Setting read/write all for folder '") + path + QLatin1String("' ..."));
}

void __KQ::readUserAndProcess() {
    // The platform's account name is cut to the capacity of the field.
    appInfo.userName = QString::fromStdString(kqPlatform::userName()).left(appInfo.userName.capacity);
    appInfo.processId = quint64(QCoreApplication::applicationPid());
    appInfo.clearNetworkAdapters();
}

QString __KQ::globalConfigPath() const {
    // kqGlobalConfigFilePath chooses between the installation's configuration folder and the
    // status folder.
    return kqGlobalConfigFilePath(paths.cfgGlobal.toQString(), paths.statusFolder.toQString());
}

bool __KQ::loadGlobalConfig() {
    // Without a configuration object this returns false; for a program of type 1, SetupCfg then
    // calls writeGlobalConfig, which also returns false at once.
    if (!globalConfig) return false;
    const QString path = globalConfigPath();
    // A missing file is reported with a flush right away, so the warning is on disk even if the
    // start-up goes no further.
    if (!kqFileExistsQString(path)) {
        log(kqLogWarning, kqlfNoMessageBox, path + QLatin1String(" not found!"));
        if (logMain) logMain->flush();
        return false;
    }
    const bool loaded = globalConfig->loadFromFile(path);
    // After a 50 ms pause the file is checked again; if it has vanished this is only logged, and
    // the load result is returned unchanged.
    kqSleep(50);
    if (!kqFileExistsQString(path)) log(kqLogError, kqlfNoMessageBox, path + QLatin1String(" gone after load!"));
    // A second, silent parse lets command-line switches override the values just loaded.
    parseCommandLine(false);
    return loaded;
}

bool __KQ::writeGlobalConfig() {
    if (!globalConfig) return false;
    return globalConfig->saveToFile(globalConfigPath(), appInfo.hostName.toQString(), appInfo.appName.toQString(),
                                    appInfo.userName.toQString());
}

void __KQ::installStyle(const bool& defaultDark) {
    if (!hasWidgets()) return;
    const kqStyleChoice choice = chooseStyle(globalConfig->getInt(kqConfigKey::UIcolor), defaultDark, commandLine());
    kqStyle::setFontSizeDefault(globalConfig->getInt(kqConfigKey::FontWin));
    // The configuration's font size is set first; a font size from the style choice (chosen with
    // the command line) replaces it only when one is given.
    if (choice.fontSize) kqStyle::setFontSizeDefault(*choice.fontSize);
    kqStyle::install(choice.dark, choice.easter, choice.viola);
}

void __KQ::showSplashMessage(const QString& text) {
    if (!splash) return;
    // The splash is shown with its first message, not when it is created.
    if (splash->isHidden()) splash->show();
    // For example, "Init..." is padded to 53 characters and followed by "  v " and the version,
    // drawn in white at the bottom right.
    splash->showMessage(
        QStringLiteral("%1  v %2").arg(text.leftJustified(splashTextWidth), QLatin1String(kqVersionText)),
        Qt::AlignRight | Qt::AlignBottom, Qt::white);
    // The start-up holds the event loop, so without this the splash would not repaint between
    // steps.
    QCoreApplication::processEvents();
}
