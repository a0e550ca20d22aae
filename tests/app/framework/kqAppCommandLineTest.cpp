// The switches of the command line and their effects, on an application object.
#include "kqAppTesting.h"
#include "kqLogLine.h"
#include "kqStyleChoice.h"

#include <set>

namespace {

// Each test builds a fresh application object with make, runs parseCommandLine(false) on it and
// reads the results. levelsOn requires the file table and the UI table to agree level by level,
// since a switch must turn a level on in both.
class CommandLine : public AppObjectTest {
protected:
    // The levels on in both tables; fails when the two differ.
    std::set<int> levelsOn() {
        std::set<int> on;
        for (int level = 0; level < _globalConfig::logLevelCount; ++level) {
            // A mismatch is reported with its level index. The loop still collects the level from
            // the file table, so a failing level still shows up in the returned set.
            EXPECT_EQ(fileLevels()[level], uiLevels()[level]) << level;
            if (fileLevels()[level]) on.insert(level);
        }
        return on;
    }
    QString serverName() { return app->globalConfig->getString("nServerName").toQString(); }
};

struct LevelCase {
    QStringList arguments;
    std::set<int> added;  // on besides the defaults 0 to 4
};

TEST_F(CommandLine, DebugSwitchesOpenLevelsAndTheFiles) {
    std::set<int> all;
    // The set that -debug turns on is levels 5 to 25, except 11, 12 and 24.
    for (int level = 5; level < 26; ++level)
        if (level != 11 && level != 12 && level != 24) all.insert(level);
    std::set<int> allAnd12 = all;
    allAnd12.insert(12);
    // The switches are handled in order and -debug overwrites the levels. After it, 12 is gone,
    // but a -debugNetwork that follows puts 12 back. Matching ignores case and decodes "&#45;" to
    // '-'. The whole name must match, so "-debugMainX" and a name without the dash turn nothing
    // on.
    const LevelCase cases[] = {
        {{"-debugNetwork"}, {12}},
        {{"-debugPython"}, {25}},
        {{"-debugThreads"}, {15}},
        {{"-debugMain"}, {10}},
        {{"-DEBUGMAIN"}, {10}},
        {{"-debugJobs"}, {13, 22}},
        {{"-debug"}, all},
        {{"-debugNetwork", "-debug"}, all},
        {{"-debug", "-debugNetwork"}, allAnd12},
        {{"&#45;debugMain"}, {10}},
        {{"-debugMainX", "debugMain"}, {}},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        make(c.arguments);
        app->parseCommandLine(false);
        // Levels 0 to 4 are on whatever the switches say.
        std::set<int> expected = {0, 1, 2, 3, 4};
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(levelsOn(), expected);
        // The file hold stays on only when no switch added a level; any added level lifts it.
        EXPECT_EQ(app->appInfo.holdFileLog, c.added.empty() ? 1 : 0);
    }

    // Levels 0 and 1 are on after every pass, whatever the configuration said.
    make({"-useLogfile"});
    // Imitates a configuration that turned level 0 off in the file table and level 1 off in the UI
    // table.
    fileLevels()[0] = uiLevels()[1] = false;
    app->parseCommandLine(false);
    EXPECT_TRUE(fileLevels()[0] && uiLevels()[0] && fileLevels()[1] && uiLevels()[1]);
    EXPECT_EQ(app->appInfo.holdFileLog, 0);
}

TEST_F(CommandLine, ModesAndFolders) {
    make({"-LogFlushAll", "-allowMappingWithoutService", "-service", "-LocalDataFolder", "/data/local",
          "-ThreadCheckFolder", "/checks", "-OUN", "-debugMain"});
    app->parseCommandLine(false);
    EXPECT_TRUE(app->logMain->writesEveryLine());
    EXPECT_EQ(app->appInfo.allowMappingWithoutService, 1);
    EXPECT_EQ(app->appInfo.serviceMode, 1);
    // Service mode alone does not set serviceNoUI.
    EXPECT_EQ(app->appInfo.serviceNoUI, 0) << "only in console mode";
    // The local data folder gets a trailing slash, and the temp folder is derived from it.
    EXPECT_EQ(app->paths.localData.toQString(), QStringLiteral("/data/local/"));
    EXPECT_EQ(app->paths.localTemp.toQString(), QStringLiteral("/data/local/temp/"));
    // -ThreadCheckFolder keeps the value as given, with no slash added. -ThreadCheckFolderPD,
    // below, adds one.
    EXPECT_EQ(app->paths.threadCheck.toQString(), QStringLiteral("/checks"));
    // -OUN does not consume its value, which is then a switch of its own.
    EXPECT_EQ(app->appInfo.userName.toQString(), QStringLiteral("-debugMain"));
    EXPECT_TRUE(fileLevels()[10]);

    // A consumed value is no switch; a switch at the end without its value does nothing.
    make({"-ThreadCheckFolderPD", "/checks", "-LocalDataFolder", "-debugMain", "-OUN"});
    app->parseCommandLine(false);
    EXPECT_EQ(app->paths.threadCheck.toQString(), QStringLiteral("/checks/"));
    // -LocalDataFolder takes the next argument even when it looks like a switch. -debugMain is
    // used up as the folder, so level 10 stays off.
    EXPECT_EQ(app->paths.localData.toQString(), QStringLiteral("-debugMain/"));
    EXPECT_FALSE(fileLevels()[10]);
    // -OUN with nothing after it leaves the default user name.
    EXPECT_EQ(app->appInfo.userName.toQString(), QStringLiteral("UnknownUser"));
}

TEST_F(CommandLine, CloudIdentifiers) {
    const struct {
        QStringList arguments;
        const char* idA;
        const char* idB;
        bool debugMain;  // the argument after -cloud, when not consumed, is a switch
    } cases[] = {
        {{"-cloud", "12-abc"}, "12", "abc", false},
        {{"-cloud", "12345678901-abcdefghijkl-x"}, "1234567890", "abcdefghij", false},
        {{"-cloud", "-debugMain"}, "", "", true},
        {{"-cloud", "plain"}, "", "", false},
        {{"-cloud"}, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        make(c.arguments);
        app->parseCommandLine(false);
        // Cloud mode is on in every case, whether or not identifiers could be read.
        EXPECT_EQ(app->appInfo.cloudMode, 1);
        // The value is split at its first '-' into A and B, each cut to 10 characters, and
        // anything after a second '-' is dropped. A value with no '-' gives two empty identifiers.
        // So does one that begins with '-', which is then not consumed.
        EXPECT_EQ(app->appInfo.cloudIdA.toQString(), QLatin1String(c.idA));
        EXPECT_EQ(app->appInfo.cloudIdB.toQString(), QLatin1String(c.idB));
        EXPECT_EQ(fileLevels()[10], c.debugMain);
    }
}

TEST_F(CommandLine, UserCredential) {
    // The value is split at its first two '/' into domain, login user and password. A password in
    // the scrambled form is unscrambled.
    make({"-user", "studio/ann/kqCAxDG5ux1le4XNKOSyWN"});
    app->parseCommandLine(false);
    EXPECT_EQ(app->appInfo.domain.toQString(), QStringLiteral("studio"));
    EXPECT_EQ(app->appInfo.loginUser.toQString(), QStringLiteral("ann"));
    EXPECT_EQ(app->appInfo.password.toQString(), QStringLiteral("secret"));

    make({"-user", "studio/ann/plain/with/slashes"});
    app->parseCommandLine(false);
    // A plain password is kept as given, with its own slashes.
    EXPECT_EQ(app->appInfo.password.toQString(), QStringLiteral("plain/with/slashes"));

    // Fewer than two '/': nothing, and the value is examined as an argument.
    make({"-user", "-debugMain"});
    app->parseCommandLine(false);
    EXPECT_TRUE(app->appInfo.domain.isEmpty());
    EXPECT_TRUE(fileLevels()[10]);
}

TEST_F(CommandLine, ServerNameOverrides) {
    make({"-OSN", "myserver"});
    nameLogs();
    app->parseCommandLine(false);
    // The name is stored in upper case, the server-IP option is switched off, and the choice is
    // logged.
    EXPECT_EQ(serverName(), QStringLiteral("MYSERVER"));
    EXPECT_FALSE(app->globalConfig->getBool("nUseServerIP"));
    EXPECT_TRUE(mainLog().contains("|     Using kqServer MYSERVER\r\n")) << mainLog().toStdString();

    // A status folder makes this machine the server, unless -OMName named the host.
    make();
    // Without -OSN, a status folder makes the host name the server name, as given and not
    // upper-cased.
    app->appInfo.hostName = "Node5";
    app->paths.statusFolder = QStringLiteral("/status/");
    app->parseCommandLine(false);
    EXPECT_EQ(serverName(), QStringLiteral("Node5"));
    make({"-OverrideserverName", "other"});
    // With hostFromCommandLine set, the status folder does not override, and -OverrideserverName,
    // upper-cased, wins.
    app->appInfo.hostFromCommandLine = 1;
    app->paths.statusFolder = QStringLiteral("/status/");
    app->parseCommandLine(false);
    EXPECT_EQ(serverName(), QStringLiteral("OTHER"));
}

TEST_F(CommandLine, TheEchoHidesCredentials) {
    make({"-useLogfile", "-user", "dom/usr/pw12345", "-ftpPassword=hunter22", "-Pass", "abc", "&#45;debugMain"});
    nameLogs();
    app->parseCommandLine(true);
    // The hidden values are remembered, so later log lines that contain them are masked too.
    app->log(3, 0, QStringLiteral("again: dom/usr/pw12345 and hunter22 and pw12345"));
    const QString log = mainLog();
    for (const char* shown : {"params: 'kqTest' ", "params: '-user' ", "params: '********' ",
                              "params: '-ftpPassword=********' ", "params: '-Pass' ", "params: '-debugMain' ",
                              "Running in application mode.", "again: ******** and ******** and ********"})
        EXPECT_TRUE(log.contains(QLatin1String(shown))) << shown << "\n" << log.toStdString();
    for (const char* hidden : {"pw12345", "hunter22", "'abc'"})
        EXPECT_FALSE(log.contains(QLatin1String(hidden))) << hidden;
    // The value of -user is masked whole, and so is the value after -Pass, which gives two fully
    // masked parameters. The value in "-ftpPassword=" is masked after the '='.
    EXPECT_EQ(log.count("params: '********' "), 2);
    // The quiet pass echoes nothing.
    const qsizetype before = log.count("params:");
    // Only parseCommandLine(true) echoes the parameters.
    app->parseCommandLine(false);
    EXPECT_EQ(mainLog().count("params:"), before);
}

TEST(StyleChoice, ConfigurationThenSwitches) {
    const struct {
        int uiColor;
        QStringList arguments;
        bool dark, easter, viola;
        std::optional<int> fontSize;
    } cases[] = {
        {0, {}, false, false, false, {}},
        {1, {}, true, false, false, {}},
        {2, {}, false, false, true, {}},
        {7, {}, true, false, false, {}},  // defaultDark
        {0, {"-darkUI"}, true, false, false, {}},
        {0, {"-darkUI", "-lightUI"}, false, false, false, {}},
        {0, {"-easterUI", "-darkUI"}, true, true, false, {}},
        {1, {"x-EASTERui"}, false, true, false, {}},
        {0, {"-girlyUI"}, false, false, true, {}},
        {0, {"--violaUI--"}, false, false, true, {}},
        {0, {"-defaultFontSize", "12"}, false, false, false, 12},
        {0, {"-DEFAULTFONTSIZE", "12", "-defaultFontSize", "9"}, false, false, false, 9},
        {0, {"-defaultFontSize", "twelve"}, false, false, false, {}},
        {0, {"-defaultFontSize"}, false, false, false, {}},
        {0, {"-defaultFontSize", "-darkUI"}, true, false, false, {}},  // the value is tested too
    };
    // uiColor 1 and 7 give dark and 2 gives viola. The switches are then applied in order, so a
    // later one can undo an earlier one: -easterUI clears the dark from uiColor 1, and a following
    // -darkUI sets it again. Names match in any case and anywhere inside an argument. -girlyUI
    // also sets viola.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.uiColor).toStdString() + " " + c.arguments.join(u' ').toStdString());
        Arguments arguments(QStringList{"program"} + c.arguments);
        const kqStyleChoice choice = chooseStyle(c.uiColor, true, arguments.commandLine());
        EXPECT_EQ(choice.dark, c.dark);
        EXPECT_EQ(choice.easter, c.easter);
        EXPECT_EQ(choice.viola, c.viola);
        // The last numeric value after -defaultFontSize wins. A non-number or a missing value
        // leaves no size, and a value that is a switch still takes effect as that switch.
        EXPECT_EQ(choice.fontSize, c.fontSize);
    }
}

}  // namespace
