#pragma once
// The folder layout of a farm program: the installation root and the 39 folders every
// other part of the program uses, each ending with '/', each at most 250 characters.
//
// "root" is the installation root, "exe" the program root (the folder the installation
// was found in; equal to the root unless relink_win.cfg moves the shared data
// elsewhere), "local" the local data folder on this machine (by default
// /var/tmp/KQ_localdata/, set with -LocalDataFolder).
//
// Paths are native: folder names are joined with '/'. Folders given in the farm's
// Windows form (with '\') are converted on the way in.

#include "kqString.h"

#include <QString>

class _kqCommandLine;

struct _appPaths {
    _kqString<250> root;
    _kqString<250> binWin;                       // exe bin/win
    _kqString<250> sub;                          // root sub: version.info, SplashScreen.png
    _kqString<250> cfgGlobal;                    // root sub/cfg_global: globalconfig.ini
    _kqString<250> cfgUser;                      // root sub/cfg_user
    _kqString<250> jobData;                      // root (or the status folder) kqJobdata
    _kqString<250> autoload;                     // root autoload
    _kqString<250> localRenderScripts;           // local renderscripts
    _kqString<250> cfgWebsiteTemplates;          // root sub/cfg_website_templates
    _kqString<250> renderAppsConfig;             // root render_apps/_config
    _kqString<250> renderAppsPrePostScripts;     // root render_apps/_prepost_scripts
    _kqString<250> renderAppsSetEnvWin;          // root render_apps/_setenv/win
    _kqString<250> renderAppsInstallPaths;       // root render_apps/_install_paths
    _kqString<250> renderAppsSubmitPlugins;      // root render_apps/_submitplugins
    _kqString<250> log;                          // exe sub/log
    _kqString<250> historyDb;                    // root sub/history_db
    _kqString<250> pluginsServerJobs;            // exe plugins64/server_jobs
    _kqString<250> pluginsServerNotify;          // exe plugins64/server_notify
    _kqString<250> binWin64;                     // exe bin/win64
    _kqString<250> pluginsImage;                 // exe plugins64/image
    _kqString<250> pluginsSubmitterSceneParser;  // exe plugins64/submitter_sceneparser
    _kqString<250> localData;                    // local
    _kqString<250> localTextures;                // local textures
    _kqString<250> localRendererExe;             // local renderer_exe
    _kqString<250> localTemp;                    // local temp
    _kqString<250> localRenderOut;               // local renderout
    _kqString<250> localCachedScenes;            // local cachedscenes
    _kqString<250> localRendererPrefs;           // local renderer_prefs
    _kqString<250> threadCheck;                  // -ThreadCheckFolder only
    _kqString<250> exeRoot;                      // exe
    _kqString<250> statusFolder;                 // -loadstatus, else empty
    _kqString<250> stats;                        // root sub/stats
    _kqString<250> plugins;                      // exe plugins
    _kqString<250> programFolder;                // the running program's own folder
    _kqString<250> cfgGlobalExe;                 // cfgGlobal, or exe sub/cfg_global (-noRelinkDefaultCfg)
    _kqString<250> renderAppsSetEnvAll;          // root render_apps/_setenv/all
    _kqString<250> renderAppsScripts;            // root render_apps/scripts
    _kqString<250> logUser;                      // exe sub/log_user
    _kqString<250> unused;

    // Every path empty.
    void clear();

    // Finds the installation root: the -kqRoot switch, KQ_ROOT_INSTALLER, two levels
    // above the program's folder, KQ_ROOT; then relink_win.cfg and the -loadstatus
    // folder; then builds the layout. False when no source gives a root (diagnostic
    // then lists every source tried) or relink_win.cfg names none.
    bool pathsGetRootFromAppPath(const _kqCommandLine& commandLine, QString& diagnostic, quint8& localCopyMode,
                                 bool noRelinkDefaultCfg, bool noRelinkRenderCfg, const QString& renderAppsFolder,
                                 bool is64Bit);
    // Every other path from root, exeRoot and statusFolder.
    void buildFolderLayout(const _kqCommandLine& commandLine, bool noRelinkDefaultCfg, bool noRelinkRenderCfg,
                           const QString& renderAppsFolder, bool is64Bit);
    // The local sub-folders from localData.
    void deriveLocalFolders();
    // localData := folder, else the current one, else the default; false when that is
    // empty. Creates nothing on disk.
    bool setLocalPath(const QString& folder = QString());

    static QString defaultLocalDataFolder();
    // A '/' appended unless the text is empty or already ends with '/' or '\'.
    static QString withSeparator(const QString& folder);
};

static_assert(sizeof(_appPaths) == 39 * sizeof(_kqString<250>));
