#include "kqAppPaths.h"

#include "kqApplicationPath.h"
#include "kqCommandLine.h"
#include "kqEnvironment.h"
#include "kqFirstLine.h"
#include "kqInstallRoot.h"
#include "kqPath.h"
#include "kqStringQt.h"

namespace {

constexpr int pathCapacity = 250;
constexpr int renderAppsFolderCapacity = 100;

// base + each folder name followed by '/'.
QString under(const _kqString<250>& base, std::initializer_list<const char*> folders) {
    QString path = base.toQString();
    for (const char* folder : folders) path += QLatin1String(folder) + u'/';
    return path;
}

QString releaseFolder(QString path, Qt::CaseSensitivity sensitivity) {
    return path.replace(QLatin1String("_debug"), QLatin1String("_release"), sensitivity);
}

// The diagnostic's closing of one source, and the candidate kept only when valid.
void judge(QString& candidate, QString& diagnostic, const char* validMark) {
    if (IsValidKQ_Root(candidate)) {
        diagnostic += QLatin1String(validMark);
        return;
    }
    diagnostic += QLatin1String(": invalid]");
    candidate.clear();
}

QString fromEnvironment(const char* name) {
    return _appPaths::withSeparator(kqGetEnvironmentVariable(QLatin1String(name)).remove(u'\r'));
}

// The root named by the first line of relink_win.cfg ("Root=<folder>"); empty when the
// file cannot be read or names no root.
QString relinkedRoot(const QString& relinkFile) {
    const std::optional<QString> value = kqRelinkRootValue(kqFirstLineOfFile(relinkFile).value_or(QByteArray()));
    return value ? _appPaths::withSeparator(kqNativePath(*value)) : QString();
}

}  // namespace

void _appPaths::clear() { *this = _appPaths(); }

QString _appPaths::withSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder;
    return folder + u'/';
}

QString _appPaths::defaultLocalDataFolder() { return QStringLiteral("/var/tmp/KQ_localdata/"); }

bool _appPaths::pathsGetRootFromAppPath(const _kqCommandLine& commandLine, QString& diagnostic, quint8& localCopyMode,
                                        bool noRelinkDefaultCfg, bool noRelinkRenderCfg,
                                        const QString& renderAppsFolder, bool is64Bit) {
    const QByteArray programBytes = commandLine.raw(0).toLocal8Bit();
    const char* program = commandLine.has(0) ? programBytes.constData() : nullptr;

    // 1. The -kqRoot switch.
    QString candidate;
    diagnostic += QLatin1String("\n[-kqRoot flag: ");
    for (int i = 1; i + 1 < commandLine.count(); ++i) {
        if (!commandLine.decoded(i).startsWith(QLatin1String("-kqRoot"), Qt::CaseInsensitive)) continue;
        candidate = withSeparator(commandLine.decoded(i + 1));
        diagnostic += candidate;
    }
    judge(candidate, diagnostic, ": VALID!]");
    // A program that does not run from inside the root it was given is a local copy.
    if (!candidate.isEmpty()) localCopyMode = !kqApplicationPath(program).startsWith(kqNativePath(candidate));

    // 2. The installer's variable.
    if (candidate.isEmpty()) {
        candidate = fromEnvironment("KQ_ROOT_INSTALLER");
        diagnostic += QLatin1String("\n[KQ_ROOT_INSTALLER: ") + candidate;
        judge(candidate, diagnostic, "]");
    }

    // 3. Two levels above the program's folder (bin/win64 below the root).
    if (candidate.isEmpty())
        candidate = kqGetDirName(kqGetDirName(kqPathResolve(kqApplicationPath(program)), u'/'), u'/');
    candidate = kqNativePath(candidate).replace(QLatin1String("/_internal_"), QLatin1String("/_"));
    diagnostic += QLatin1String("\n[appPath: ") + candidate;
    judge(candidate, diagnostic, "]");

    // 4. The same from the program's path as it was started.
    if (candidate.isEmpty() && program) {
        const QString started = commandLine.raw(0);
        const qsizetype lastSeparator = started.lastIndexOf(u'/');
        if (lastSeparator > 2) {
            candidate = kqGetDirName(kqGetDirName(started.left(lastSeparator + 1), u'/'), u'/');
            if (!IsValidKQ_Root(candidate)) candidate.clear();
        }
    }

    // 5. The farm's variable.
    if (candidate.isEmpty()) {
        candidate = fromEnvironment("KQ_ROOT");
        diagnostic += QLatin1String("\n[KQ_ROOT: ") + candidate;
        judge(candidate, diagnostic, "]");
    }
    if (candidate.isEmpty()) return false;

    root = candidate;
    exeRoot = root;

    // relink_win.cfg moves the shared data; the programs stay where they were found.
    QString relinkFile = under(root, {"sub", "cfg_global"}) + QLatin1String("relink_win.cfg");
    if (!kqFileExistsQString(relinkFile)) relinkFile = releaseFolder(relinkFile, Qt::CaseSensitive);
    if (kqFileExistsQString(relinkFile)) {
        const QString relinked = relinkedRoot(relinkFile);
        root = relinked;
        if (root.isEmpty()) return false;
        diagnostic += QLatin1String("\n[Relink ") + root.toQString() +
                      QLatin1String(IsValidKQ_Root(root.toQString()) ? "]" : ": invalid]");
    }

    statusFolder.clear();
    for (int i = 1; i + 1 < commandLine.count(); ++i) {
        if (!commandLine.raw(i).startsWith(QLatin1String("-loadstatus"), Qt::CaseInsensitive)) continue;
        QString folder = kqNativePath(commandLine.decoded(i + 1));
        if (folder.endsWith(u'"')) folder.chop(1);
        folder = withSeparator(folder);
        if (folder.startsWith(QLatin1String("..")))
            folder = kqPathResolve(root.toQString() + folder).left(pathCapacity);
        statusFolder = folder;
    }

    buildFolderLayout(commandLine, noRelinkDefaultCfg, noRelinkRenderCfg, renderAppsFolder, is64Bit);
    return true;
}

void _appPaths::buildFolderLayout(const _kqCommandLine& commandLine, bool noRelinkDefaultCfg, bool noRelinkRenderCfg,
                                  const QString& renderAppsFolder, bool is64Bit) {
    root = releaseFolder(root.toQString(), Qt::CaseInsensitive);

    sub = under(root, {"sub"});
    cfgGlobal = under(root, {"sub", "cfg_global"});
    cfgGlobalExe = noRelinkDefaultCfg ? under(exeRoot, {"sub", "cfg_global"}) : cfgGlobal.toQString();
    cfgUser = under(root, {"sub", "cfg_user"});
    log = under(exeRoot, {"sub", "log"});
    logUser = under(exeRoot, {"sub", "log_user"});
    historyDb = under(root, {"sub", "history_db"});
    stats = under(root, {"sub", "stats"});
    autoload = under(root, {"autoload"});
    jobData = under(statusFolder.hasData() ? statusFolder : root, {"kqJobdata"});
    cfgWebsiteTemplates = under(root, {"sub", "cfg_website_templates"});

    const _kqString<250>& renderConfigBase = noRelinkRenderCfg ? exeRoot : root;
    renderAppsConfig = under(renderConfigBase, {"render_apps", "_config"});
    renderAppsPrePostScripts = under(renderConfigBase, {"render_apps", "_prepost_scripts"});
    renderAppsScripts = under(renderConfigBase, {"render_apps", "scripts"});
    renderAppsSetEnvAll = under(root, {"render_apps", "_setenv", "all"});
    renderAppsInstallPaths = under(root, {"render_apps", "_install_paths"});
    renderAppsSubmitPlugins = under(root, {"render_apps", "_submitplugins"});
    renderAppsSetEnvWin = under(root, {"render_apps", "_setenv", "win"});

    if (!renderAppsFolder.isEmpty() && kqDirectoryExists(renderAppsFolder)) {
        const _kqString<250> folder(withSeparator(kqNativePath(renderAppsFolder)).left(renderAppsFolderCapacity));
        renderAppsConfig = under(folder, {"_config"});
        renderAppsPrePostScripts = under(folder, {"_prepost_scripts"});
        renderAppsScripts = under(folder, {"scripts"});
        renderAppsSetEnvAll = under(folder, {"_setenv", "all"});
        renderAppsInstallPaths = under(folder, {"_install_paths"});
        renderAppsSubmitPlugins = under(folder, {"_submitplugins"});
        renderAppsSetEnvWin = under(folder, {"_setenv", "win"});
    }

    binWin = under(exeRoot, {"bin", "win"});
    binWin64 = is64Bit ? under(exeRoot, {"bin", "win64"}) : binWin.toQString();
    pluginsServerJobs = under(exeRoot, {"plugins64", "server_jobs"});
    pluginsServerNotify = under(exeRoot, {"plugins64", "server_notify"});
    pluginsImage = under(exeRoot, {"plugins64", "image"});
    pluginsSubmitterSceneParser = under(exeRoot, {"plugins64", "submitter_sceneparser"});
    plugins = releaseFolder(under(exeRoot, {"plugins"}), Qt::CaseSensitive);

    if (commandLine.has(0))
        programFolder = kqPathResolve(kqApplicationPath(commandLine.raw(0).toLocal8Bit().constData()));

    localData = defaultLocalDataFolder();
    deriveLocalFolders();
    threadCheck.clear();
}

void _appPaths::deriveLocalFolders() {
    localRenderScripts = under(localData, {"renderscripts"});
    localTextures = under(localData, {"textures"});
    localRendererExe = under(localData, {"renderer_exe"});
    localTemp = under(localData, {"temp"});
    localRenderOut = under(localData, {"renderout"});
    localCachedScenes = under(localData, {"cachedscenes"});
    localRendererPrefs = under(localData, {"renderer_prefs"});
}

bool _appPaths::setLocalPath(const QString& folder) {
    QString chosen = folder;
    if (chosen.isEmpty()) chosen = localData.hasData() ? localData.toQString() : defaultLocalDataFolder();
    if (chosen.isEmpty()) return false;
    localData = withSeparator(kqNativePath(chosen));
    deriveLocalFolders();
    return true;
}
