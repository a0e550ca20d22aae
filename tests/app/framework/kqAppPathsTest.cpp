// The installation root and the folder layout on temporary installation trees.
#include "kqAppPaths.h"
#include "kqApplicationPath.h"
#include "kqCommandLine.h"
#include "kqStringQt.h"
#include "kqTestArguments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

class Root : public ::testing::Test {
protected:
    // Clears both root variables so that the machine's environment cannot supply a root.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        unsetenv("KQ_ROOT");
        unsetenv("KQ_ROOT_INSTALLER");
    }
    void TearDown() override {
        unsetenv("KQ_ROOT");
        unsetenv("KQ_ROOT_INSTALLER");
    }

    // An installation: its sub/cfg_global folder.
    QString install(const QString& name) {
        // A folder with sub/cfg_global is what the search accepts as an installation.
        EXPECT_TRUE(QDir().mkpath(temp.filePath(name + "/sub/cfg_global")));
        return temp.filePath(name) + u'/';
    }
    void write(const QString& name, const QByteArray& content) {
        QFile file(temp.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Runs the search as this test program (which lives in no installation).
    bool search(QStringList arguments, bool noRelinkDefaultCfg = false, bool noRelinkRenderCfg = false,
                const QString& renderAppsFolder = {}) {
        // The test program becomes the first argument, the one the search takes as the program
        // path.
        arguments.prepend(QStringLiteral(KQ_TEST_PROGRAM));
        Arguments line(arguments);
        diagnostic.clear();
        localCopyMode = 0;
        return paths.pathsGetRootFromAppPath(line.commandLine(), diagnostic, localCopyMode, noRelinkDefaultCfg,
                                             noRelinkRenderCfg, renderAppsFolder, true);
    }

    QString appPathCandidate() const {
        // The app-path candidate is the folder two levels above the program's folder.
        QDir up(kqApplicationPath(KQ_TEST_PROGRAM));
        up.cdUp();
        up.cdUp();
        return up.path() + u'/';
    }

    QTemporaryDir temp;
    _appPaths paths;
    QString diagnostic;
    quint8 localCopyMode = 0;
};

TEST_F(Root, NoSourceListsEverySourceTried) {
    // The diagnostic lists every source in order: -kqRoot, KQ_ROOT_INSTALLER, the app path, then
    // KQ_ROOT. Each shows its path and a verdict.
    EXPECT_FALSE(search({}));
    EXPECT_EQ(diagnostic, "\n[-kqRoot flag: : invalid]\n[KQ_ROOT_INSTALLER: : invalid]\n[appPath: " +
                              appPathCandidate() + ": invalid]\n[KQ_ROOT: : invalid]");

    setenv("KQ_ROOT", temp.filePath("nothing").toLocal8Bit().constData(), 1);
    EXPECT_FALSE(search({"-kqRoot", temp.filePath("none")}));
    // Each path that was tried is shown with a trailing slash.
    EXPECT_TRUE(diagnostic.startsWith("\n[-kqRoot flag: " + temp.filePath("none/") + ": invalid]"));
    EXPECT_TRUE(diagnostic.endsWith("\n[KQ_ROOT: " + temp.filePath("nothing/") + ": invalid]"));
}

TEST_F(Root, SwitchThenInstallerThenRootVariable) {
    const QString farm = install("farm"), installer = install("installer"), variable = install("variable");

    // The switch wins, with or without its separator, also as a longer switch name.
    setenv("KQ_ROOT_INSTALLER", (installer + "\r").toLocal8Bit().constData(), 1);
    setenv("KQ_ROOT", variable.toLocal8Bit().constData(), 1);
    EXPECT_TRUE(search({"-kqRoot", temp.filePath("farm")}));
    EXPECT_EQ(paths.root.toQString(), farm);
    EXPECT_TRUE(diagnostic.startsWith("\n[-kqRoot flag: " + farm + ": VALID!]"));
    // localCopyMode is 1 because the program runs from outside the chosen root.
    EXPECT_EQ(localCopyMode, 1) << "the program does not run from inside that root";
    EXPECT_TRUE(search({"-KQROOTFOLDER", farm}));
    EXPECT_EQ(paths.root.toQString(), farm);
    EXPECT_TRUE(search({"-kqRoot", "&#47;" + farm.mid(1)})) << "the value is decoded";
    EXPECT_EQ(paths.root.toQString(), farm);

    // Then the installer's variable (carriage returns removed), then KQ_ROOT.
    EXPECT_TRUE(search({"-kqRoot"}));
    EXPECT_EQ(paths.root.toQString(), installer);
    EXPECT_TRUE(diagnostic.contains("\n[KQ_ROOT_INSTALLER: " + installer + "]"));
    unsetenv("KQ_ROOT_INSTALLER");
    EXPECT_TRUE(search({}));
    EXPECT_EQ(paths.root.toQString(), variable);
    // Without a relink file, the program root equals the shared root.
    EXPECT_EQ(paths.exeRoot.toQString(), variable);
    EXPECT_TRUE(diagnostic.endsWith("\n[KQ_ROOT: " + variable + "]"));
}

TEST_F(Root, LayoutOfAnInstallation) {
    const QString farm = install("farm");
    ASSERT_TRUE(search({"-kqRoot", farm}));
    const QString local = _appPaths::defaultLocalDataFolder();
    // Default local data folder on this platform.
    EXPECT_EQ(local, QStringLiteral("/var/tmp/KQ_localdata/"));
    const std::pair<const _kqString<250>&, QString> expected[] = {
        {paths.root, farm},
        {paths.binWin, farm + "bin/win/"},
        {paths.sub, farm + "sub/"},
        {paths.cfgGlobal, farm + "sub/cfg_global/"},
        {paths.cfgUser, farm + "sub/cfg_user/"},
        {paths.jobData, farm + "kqJobdata/"},
        {paths.autoload, farm + "autoload/"},
        {paths.localRenderScripts, local + "renderscripts/"},
        {paths.cfgWebsiteTemplates, farm + "sub/cfg_website_templates/"},
        {paths.renderAppsConfig, farm + "render_apps/_config/"},
        {paths.renderAppsPrePostScripts, farm + "render_apps/_prepost_scripts/"},
        {paths.renderAppsSetEnvWin, farm + "render_apps/_setenv/win/"},
        {paths.renderAppsInstallPaths, farm + "render_apps/_install_paths/"},
        {paths.renderAppsSubmitPlugins, farm + "render_apps/_submitplugins/"},
        {paths.log, farm + "sub/log/"},
        {paths.historyDb, farm + "sub/history_db/"},
        {paths.pluginsServerJobs, farm + "plugins64/server_jobs/"},
        {paths.pluginsServerNotify, farm + "plugins64/server_notify/"},
        {paths.binWin64, farm + "bin/win64/"},
        {paths.pluginsImage, farm + "plugins64/image/"},
        {paths.pluginsSubmitterSceneParser, farm + "plugins64/submitter_sceneparser/"},
        {paths.localData, local},
        {paths.localTextures, local + "textures/"},
        {paths.localRendererExe, local + "renderer_exe/"},
        {paths.localTemp, local + "temp/"},
        {paths.localRenderOut, local + "renderout/"},
        {paths.localCachedScenes, local + "cachedscenes/"},
        {paths.localRendererPrefs, local + "renderer_prefs/"},
        {paths.threadCheck, ""},
        {paths.exeRoot, farm},
        {paths.statusFolder, ""},
        {paths.stats, farm + "sub/stats/"},
        {paths.plugins, farm + "plugins/"},
        {paths.programFolder, kqApplicationPath(KQ_TEST_PROGRAM)},
        {paths.cfgGlobalExe, farm + "sub/cfg_global/"},
        {paths.renderAppsSetEnvAll, farm + "render_apps/_setenv/all/"},
        {paths.renderAppsScripts, farm + "render_apps/scripts/"},
        {paths.logUser, farm + "sub/log_user/"},
        {paths.unused, ""},
    };
    // Keeps the table complete: 39 entries.
    static_assert(std::size(expected) == 39);
    for (const auto& [path, value] : expected) EXPECT_EQ(path.toQString(), value);
}

TEST_F(Root, RelinkMovesTheSharedDataButNotThePrograms) {
    const QString farm = install("farm"), shared = install("shared");
    // The key matches in any case, with spaces around it, and the value is trimmed. An ExeRoot
    // line after the Root line leaves the program root unchanged.
    write("farm/sub/cfg_global/relink_win.cfg", "  root = " + shared.chopped(1).toLocal8Bit() + "  \nExeRoot=x\n");
    // -loadstatus loses its trailing quote and is resolved against the shared root:
    // shared/../status is temp/status.
    ASSERT_TRUE(search({"-kqRoot", farm, "-loadstatus", "../status\""}));
    EXPECT_EQ(paths.root.toQString(), shared);
    EXPECT_EQ(paths.exeRoot.toQString(), farm);
    EXPECT_TRUE(diagnostic.endsWith("\n[Relink " + shared + "]"));
    EXPECT_EQ(paths.cfgGlobal.toQString(), shared + "sub/cfg_global/");
    // Logs and programs stay with the program root.
    EXPECT_EQ(paths.log.toQString(), farm + "sub/log/");
    EXPECT_EQ(paths.binWin64.toQString(), farm + "bin/win64/");
    // The status folder: quote dropped, resolved against the (relinked) root.
    EXPECT_EQ(paths.statusFolder.toQString(), temp.filePath("status/"));
    // Job data follows the status folder.
    EXPECT_EQ(paths.jobData.toQString(), temp.filePath("status/kqJobdata/"));

    // The options that keep the configuration with the programs.
    ASSERT_TRUE(search({"-kqRoot", farm}, true, true));
    EXPECT_EQ(paths.cfgGlobalExe.toQString(), farm + "sub/cfg_global/");
    EXPECT_EQ(paths.cfgGlobal.toQString(), shared + "sub/cfg_global/");
    EXPECT_EQ(paths.renderAppsConfig.toQString(), farm + "render_apps/_config/");
    EXPECT_EQ(paths.renderAppsScripts.toQString(), farm + "render_apps/scripts/");
    EXPECT_EQ(paths.renderAppsSetEnvAll.toQString(), shared + "render_apps/_setenv/all/");

    // A relinked root that is no installation is still taken, and marked.
    write("farm/sub/cfg_global/relink_win.cfg", "Root=" + temp.filePath("elsewhere").toLocal8Bit());
    // The relinked root is taken even though it is no installation, and the diagnostic ends
    // "invalid".
    ASSERT_TRUE(search({"-kqRoot", farm}));
    EXPECT_EQ(paths.root.toQString(), temp.filePath("elsewhere/"));
    EXPECT_TRUE(diagnostic.endsWith(": invalid]"));

    // A relink file that names no root stops the search, and so does one that is no file
    // to read (a FIFO must not make the program wait).
    write("farm/sub/cfg_global/relink_win.cfg", "ExeRoot=" + farm.toLocal8Bit() + "\nRoot=" + shared.toLocal8Bit());
    // With ExeRoot on the first line, the search fails even though a Root line follows.
    EXPECT_FALSE(search({"-kqRoot", farm}));
    ASSERT_TRUE(QFile::remove(temp.filePath("farm/sub/cfg_global/relink_win.cfg")));
    // The search must not block on a FIFO in place of the relink file.
    ASSERT_EQ(mkfifo(temp.filePath("farm/sub/cfg_global/relink_win.cfg").toLocal8Bit().constData(), 0644), 0);
    EXPECT_FALSE(search({"-kqRoot", farm}));
}

TEST_F(Root, DebugFoldersBecomeReleaseFolders) {
    const QString debug = install("farm_Debug");
    // For a _Debug program root, "_debug" in the relinked path becomes "_release".
    write("farm_Debug/sub/cfg_global/relink_win.cfg", "Root=" + temp.filePath("data_debug").toLocal8Bit());
    ASSERT_TRUE(search({"-kqRoot", debug}));
    EXPECT_EQ(paths.root.toQString(), temp.filePath("data_release/"));
    EXPECT_EQ(paths.exeRoot.toQString(), debug) << "only the shared root is switched";
    EXPECT_EQ(paths.plugins.toQString(), debug + "plugins/");

    // The relink file of the _release twin serves a _debug root.
    const QString twin = install("kq_debug");
    // kq_debug has no relink file of its own; the one of kq_release is read instead.
    install("kq_release");
    write("kq_release/sub/cfg_global/relink_win.cfg", "Root=" + temp.filePath("twin").toLocal8Bit());
    ASSERT_TRUE(search({"-kqRoot", twin}));
    EXPECT_EQ(paths.root.toQString(), temp.filePath("twin/"));
}

TEST_F(Root, RenderAppsFolderWhenItExists) {
    const QString farm = install("farm");
    // A render-apps folder that does not exist is ignored.
    ASSERT_TRUE(search({"-kqRoot", farm}, false, false, temp.filePath("missing")));
    EXPECT_EQ(paths.renderAppsConfig.toQString(), farm + "render_apps/_config/");

    ASSERT_TRUE(QDir().mkpath(temp.filePath("apps")));
    // An existing folder is used even with the no-relink render option.
    ASSERT_TRUE(search({"-kqRoot", farm}, false, true, temp.filePath("apps")));
    const QString apps = temp.filePath("apps/");
    EXPECT_EQ(paths.renderAppsConfig.toQString(), apps + "_config/");
    EXPECT_EQ(paths.renderAppsPrePostScripts.toQString(), apps + "_prepost_scripts/");
    EXPECT_EQ(paths.renderAppsScripts.toQString(), apps + "scripts/");
    EXPECT_EQ(paths.renderAppsSetEnvAll.toQString(), apps + "_setenv/all/");
    EXPECT_EQ(paths.renderAppsInstallPaths.toQString(), apps + "_install_paths/");
    EXPECT_EQ(paths.renderAppsSubmitPlugins.toQString(), apps + "_submitplugins/");
    EXPECT_EQ(paths.renderAppsSetEnvWin.toQString(), apps + "_setenv/win/");
}

TEST_F(Root, LocalDataFolder) {
    // With no argument, the first call sets the default folder.
    EXPECT_TRUE(paths.setLocalPath());
    EXPECT_EQ(paths.localData.toQString(), QStringLiteral("/var/tmp/KQ_localdata/"));
    // Backslashes become '/', a trailing slash is added, and temp is derived.
    EXPECT_TRUE(paths.setLocalPath(QStringLiteral("/data\\local")));
    EXPECT_EQ(paths.localData.toQString(), QStringLiteral("/data/local/"));
    EXPECT_EQ(paths.localTemp.toQString(), QStringLiteral("/data/local/temp/"));
    EXPECT_TRUE(paths.setLocalPath()) << "keeps the folder it has";
    EXPECT_EQ(paths.localData.toQString(), QStringLiteral("/data/local/"));
}

TEST(CommandLineLookup, SwitchesAndValues) {
    Arguments arguments(
        {"program", "-NORELINKRENDERCFG", "&#45;noRelinkDefaultCfg", "-render_apps_folder", "/apps/a&amp;b", "-last"});
    const _kqCommandLine line = arguments.commandLine();
    // Lookup ignores case and decodes the argument, but the whole name must match. The empty name
    // and the program argument never match.
    EXPECT_TRUE(line.hasCommandLineSwitch(QLatin1String("-noRelinkRenderCfg")));
    EXPECT_TRUE(line.hasCommandLineSwitch(QLatin1String("-noRelinkDefaultCfg"))) << "decoded";
    EXPECT_FALSE(line.hasCommandLineSwitch(QLatin1String("-noRelink")));
    EXPECT_FALSE(line.hasCommandLineSwitch(QLatin1String("")));
    EXPECT_FALSE(line.hasCommandLineSwitch(QLatin1String("program"))) << "the program is no switch";

    QString value;
    EXPECT_TRUE(line.getCommandLineValue(QLatin1String("-Render_Apps_Folder"), value));
    // The value is returned without decoding.
    EXPECT_EQ(value, QStringLiteral("/apps/a&amp;b")) << "the value as given";
    // A switch in last place has no value, so the lookup fails.
    EXPECT_FALSE(line.getCommandLineValue(QLatin1String("-last"), value)) << "no value after it";
}

}  // namespace
