#pragma once
// The farm's installation layout: the folders and files below an installation root, the
// "_debug" folders of a developer's installation that stand for their "_release" ones,
// the relink file that moves an installation's shared data elsewhere, and the look-up of
// the root through the environment variable KQ_ROOT.
//
// Folders below the root are written with "/" and end with "/"; a root ending with its
// separator is followed by them as they stand (root + kqInstall::cfgGlobal). The
// existence tests take such a path in the farm's form too (kqPath.h).

#include <QByteArray>
#include <QString>
#include <optional>

namespace kqInstall {

// Below the installation root.
inline constexpr char sub[] = "sub/";
inline constexpr char cfgGlobal[] = "sub/cfg_global/";
inline constexpr char cfgUser[] = "sub/cfg_user/";
inline constexpr char cfgWebsiteTemplates[] = "sub/cfg_website_templates/";
inline constexpr char historyDb[] = "sub/history_db/";
inline constexpr char stats[] = "sub/stats/";
inline constexpr char log[] = "sub/log/";
inline constexpr char logUser[] = "sub/log_user/";
inline constexpr char autoload[] = "autoload/";
inline constexpr char jobData[] = "kqJobdata/";  // also below a -loadstatus folder
inline constexpr char renderApps[] = "render_apps/";
inline constexpr char binWin[] = "bin/win/";
inline constexpr char binWin64[] = "bin/win64/";
inline constexpr char plugins[] = "plugins/";
inline constexpr char pluginsServerJobs[] = "plugins64/server_jobs/";
inline constexpr char pluginsServerNotify[] = "plugins64/server_notify/";
inline constexpr char pluginsImage[] = "plugins64/image/";
inline constexpr char pluginsSubmitterSceneParser[] = "plugins64/submitter_sceneparser/";

// Below a render-apps folder: render_apps/ of the root, or a folder given apart.
inline constexpr char renderAppsConfig[] = "_config/";
inline constexpr char renderAppsPrePostScripts[] = "_prepost_scripts/";
inline constexpr char renderAppsScripts[] = "scripts/";
inline constexpr char renderAppsSetEnvAll[] = "_setenv/all/";
inline constexpr char renderAppsSetEnvWin[] = "_setenv/win/";
inline constexpr char renderAppsInstallPaths[] = "_install_paths/";
inline constexpr char renderAppsSubmitPlugins[] = "_submitplugins/";

// Files: in cfgGlobal (globalconfig.ini also in a -loadstatus folder) ...
inline constexpr char globalConfigName[] = "globalconfig.ini";
inline constexpr char osConversionName[] = "OSConversion.ini";  // beside globalconfig.ini
inline constexpr char relinkName[] = "relink_win.cfg";
// ... in sub ...
inline constexpr char versionInfoName[] = "version.info";
inline constexpr char splashScreenName[] = "SplashScreen.png";
// ... and in binWin.
inline constexpr char clientConsoleName[] = "kqClientconsole.exe";
inline constexpr char serverConsoleName[] = "kqServerconsole.exe";

}  // namespace kqInstall

// The path with every "_debug" replaced by "_release": a developer's build folders stand
// for the installation's.
QString kqReleaseFolder(QString path, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

// The relink file of the root (ending with its separator).
QString kqRelinkFileOf(const QString& root);

// True when the root (ending with the separator) holds any of, in this order:
// sub\cfg_global\globalconfig.ini, the folder sub\cfg_global,
// bin\win\kqClientconsole.exe, bin\win\kqServerconsole.exe,
// sub\cfg_global\relink_win.cfg, or that file below the root with every "_debug"
// replaced by "_release". False for an empty root.
bool IsValidKQ_Root(const QString& root);

// The folder a relink file's first line names ("Root=<folder>", "Root" in any case, the
// folder trimmed); nothing when the line names none.
std::optional<QString> kqRelinkRootValue(const QByteArray& firstLine);

// How the look-up through KQ_ROOT ended, for callers that tell the reasons apart.
struct kqInstallRootLookup {
    enum Outcome { found, noVariable, notAnInstallation, relinkUnreadable };
    Outcome outcome = noVariable;
    // The root found; for notAnInstallation the folder tested (KQ_ROOT with its
    // trailing separator and "_release").
    QString root;
};

// KQ_ROOT with a trailing separator and "_debug" replaced by "_release", when it is an
// installation root; then, when the root's relink_win.cfg starts with "Root=<folder>",
// that folder instead.
kqInstallRootLookup lookUpInstallRoot();

// The root lookUpInstallRoot found; empty when KQ_ROOT is unset or empty, is no
// installation root, or the relink file cannot be read.
QString installRootFromEnvironment();
