// The switches of a farm program's command line. The parser runs twice during the
// start-up: once before the root is known (verbose: it echoes the arguments), and once
// after every load of globalconfig.ini, so that command-line values win over the file.

#include "kqApplication.h"

#include "kqGlobalConfig.h"
#include "kqLogFile.h"
#include "kqLogLine.h"
#include "kqScrambledValue.h"
#include "kqStringQt.h"

namespace {

// Upper bounds, in characters, that left() applies to the switch values below.
constexpr qsizetype cloudIdCapacity = 10;
constexpr qsizetype userPartCapacity = 75;
constexpr qsizetype scrambledPasswordCapacity = 100;
constexpr qsizetype serverNameCapacity = 200;

}  // namespace

void __KQSDK::parseCommandLine(const bool& verbose) {
    if (!globalConfig) return;
    const _kqCommandLine line = commandLine();
    _globalConfig& config = *globalConfig;

    // The file and window tables are always switched together.
    const auto switchLevels = [&](std::initializer_list<int> levels, bool on) {
        for (const int level : levels) config.logLevelFile[level] = config.logLevelUI[level] = on;
    };
    // The debug switches also stop holding back the file log.
    const auto debugLevels = [&](std::initializer_list<int> levels) {
        appInfo.holdFileLog = 0;
        switchLevels(levels, true);
    };

    // Values of credential switches never reach a log line.
    for (int i = 1; i < line.count(); ++i) {
        // This first pass registers every secret before the second pass logs anything, so a line
        // logged while parsing is already masked. Both the raw and the decoded form are added,
        // since either can show up in a log line.
        const QString argument = line.decoded(i);
        if (_kqLogMask::valueFollows(argument) && line.has(i + 1)) {
            logMask.addSecret(line.raw(i + 1));
            logMask.addSecret(line.decoded(i + 1));
        } else if (argument.contains(u'=') && _kqLogMask::isCredentialSwitch(argument)) {
            logMask.addSecret(argument.section(u'=', 1));
        }
    }

    for (int i = 1; i < line.count(); ++i) {
        const QString argument = line.decoded(i);
        const auto is = [&](const char* name) {
            return argument.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        const bool hasValue = line.has(i + 1);
        const QString value = line.raw(i + 1);

        if (is("-LogFlushAll")) {
            if (logMain) logMain->setWriteEveryLine(true);
        } else if (is("-debugNetwork")) {
            debugLevels({kqLogNetwork});
        } else if (is("-debugPython")) {
            debugLevels({kqLogScript});
        } else if (is("-debugThreads")) {
            debugLevels({kqLogThreads});
        } else if (is("-debugMain")) {
            debugLevels({kqLogStartup});
        } else if (is("-debugJobs")) {
            debugLevels({kqLogJobs, kqLogJobDetails});
        } else if (is("-debug")) {
            appInfo.holdFileLog = 0;
            // Order matters: all levels go on first, then these three go back off.
            for (int level = 0; level < kqLogLevelCount; ++level) switchLevels({level}, true);
            switchLevels({kqLogLevel11, kqLogNetwork, kqLogFtpDetail}, false);
        } else if (is("-useLogfile")) {
            appInfo.holdFileLog = 0;
        } else if (is("-allowMappingWithoutService")) {
            appInfo.allowMappingWithoutService = 1;
        } else if (is("-cloud")) {
            appInfo.cloudMode = 1;
            log(kqLogInfo, kqlfNoMessageBox, QStringLiteral("We are running in cloud mode."));
            // dash > 0 requires text before the dash: "12-34" gives A "12" and B "34". A value
            // that starts with "-", such as the next switch, or has no dash is not consumed.
            const qsizetype dash = value.indexOf(u'-');
            if (hasValue && dash > 0) {
                appInfo.cloudIdA = value.left(dash).left(cloudIdCapacity);
                appInfo.cloudIdB = value.mid(dash + 1).left(cloudIdCapacity);
                ++i;
            }
        } else if (is("-user")) {
            // section() keeps everything after the second "/", so a password that itself holds "/"
            // stays whole: "D/U/p/q" gives "p/q".
            if (!hasValue || value.count(u'/') < 2) continue;
            const QStringList parts = value.split(u'/');
            appInfo.domain = parts.at(0).left(userPartCapacity);
            appInfo.loginUser = parts.at(1).left(userPartCapacity);
            _kqString8_allSize<scrambledPasswordCapacity> password(
                value.section(u'/', 2).left(scrambledPasswordCapacity));
            unscramblePassword(password, QStringLiteral("The password of -user"), this);
            appInfo.password = password.toQString().left(userPartCapacity);
            // The plain form is masked too, since the first pass only knew the scrambled one.
            logMask.addSecret(appInfo.password.toQString());
            // Skips the value argument that this switch consumed.
            ++i;
        } else if (is("-service")) {
            appInfo.serviceMode = 1;
            if (appInfo.consoleMode) appInfo.serviceNoUI = 1;
            if (verbose) log(kqLogInfo, kqlfNoMessageBox, QStringLiteral("We are running in service mode."));
        } else if (is("-LocalDataFolder")) {
            if (!hasValue) continue;
            paths.setLocalPath(value);
            ++i;
        } else if (is("-ThreadCheckFolder") || is("-ThreadCheckFolderPD")) {
            if (!hasValue) continue;
            paths.threadCheck = is("-ThreadCheckFolderPD") ? _appPaths::withSeparator(value) : value;
            ++i;
        } else if (is("-OverrideserverName") || is("-OSN")) {
            if (!hasValue) continue;
            const QString server = value.toUpper().left(serverNameCapacity);
            config.setString(kqConfigKey::nServerName, _kqString<200>(server));
            config.setBool(kqConfigKey::nUseServerIP, false);
            log(kqLogInfo, kqlfNone, QLatin1String("Using kqServer ") + server);
        } else if (is("-OUName") || is("-OUN")) {
            // The round trip through Latin-1 loses any character outside Latin-1 before the value
            // is cut to the field's capacity.
            if (hasValue) appInfo.userName = QString::fromLatin1(value.toLatin1()).left(appInfo.userName.capacity);
        }
    }

    if (verbose)
        log(kqLogInfo, kqlfNoMessageBox,
            appInfo.serviceNoUI ? QStringLiteral("Running in service mode.")
                                : QStringLiteral("Running in application mode."));
    // Critical and error levels end up on whatever the switches set.
    switchLevels({kqLogCritical, kqLogError}, true);

    // A program that loads another machine's status is that machine's server.
    if (paths.statusFolder.hasData() && !appInfo.hostFromCommandLine) {
        config.setString(kqConfigKey::nServerName, _kqString<200>(appInfo.hostName.toQString()));
        config.setBool(kqConfigKey::nUseServerIP, false);
    }

    if (!verbose) return;
    for (int i = 0; i < line.count(); ++i) {
        // A value that follows a credential switch is echoed masked. Index 0 is the program
        // itself, so the earliest such value is at index 2.
        const bool valueOfCredential = i >= 2 && _kqLogMask::valueFollows(line.decoded(i - 1));
        log(kqLogDetail, kqlfNoMessageBox,
            QLatin1String("     params: '") + _kqLogMask::echoed(line.decoded(i), valueOfCredential) +
                QLatin1String("' "));
    }
}
