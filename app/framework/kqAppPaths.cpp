/*
 * Finds the installation root of a farm program and derives every folder path from it.
 * pathsGetRootFromAppPath tries each source in a fixed order, keeps the first that IsValidKQ_Root
 * accepts and records every attempt in the diagnostic text. It then sets exeRoot, applies
 * relink_win.cfg and the -loadstatus folder, and calls buildFolderLayout. buildFolderLayout needs
 * root, exeRoot and statusFolder already set, and ends by resetting localData and calling
 * deriveLocalFolders. setLocalPath can later move localData and rebuilds only the local
 * sub-folders.
 */
#include "kqAppPaths.h"

#include "kqApplicationPath.h"
#include "kqCommandLine.h"
#include "kqEnvironment.h"
#include "kqFirstLine.h"
#include "kqInstallLayout.h"
#include "kqPath.h"
#include "kqStringQt.h"

namespace {

// Limit applied to a -loadstatus folder after it has been resolved against the root.
constexpr int pathCapacity = 250;
// Limit applied to a render-apps folder given apart.
constexpr int renderAppsFolderCapacity = 100;

// base + a folder (of the installation layout, or below the local data folder).
QString under(const _kqString<250>& base, const char* folder) { return base.toQString() + QLatin1String(folder); }

// The diagnostic's closing of one source, and the candidate kept only when valid.
void judge(QString& candidate, QString& diagnostic, const char* validMark) {
    // A valid candidate is kept, and the diagnostic is closed with the caller's mark.
    if (IsValidKQ_Root(candidate)) {
        diagnostic += QLatin1String(validMark);
        return;
    }
    // An invalid candidate is emptied, which tells the caller to try the next source.
    diagnostic += QLatin1String(": invalid]");
    candidate.clear();
}

QString fromEnvironment(const char* name) {
    // Carriage returns are stripped before the separator is added, so an empty variable stays
    // empty and counts as "no candidate".
    return _appPaths::withSeparator(kqGetEnvironmentVariable(QLatin1String(name)).remove(u'\r'));
}

// The root named by the first line of relink_win.cfg ("Root=<folder>"); empty when the
// file cannot be read or names no root.
QString relinkedRoot(const QString& relinkFile) {
    // A missing file, or a first line that names no root, gives an empty string, which the caller
    // treats as failure.
    const std::optional<QString> value = kqRelinkRootValue(kqFirstLineOfFile(relinkFile).value_or(QByteArray()));
    return value ? _appPaths::withSeparator(kqNativePath(*value)) : QString();
}

}  // namespace

// Assigning a default-constructed object empties every one of the 39 paths.
void _appPaths::clear() { *this = _appPaths(); }

QString _appPaths::withSeparator(const QString& folder) {
    // "a" becomes "a/", while "a\" and "a/" stay as they are; empty text stays empty, so callers
    // can still tell that a source gave nothing.
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder;
    return folder + u'/';
}

QString _appPaths::defaultLocalDataFolder() { return QStringLiteral("/var/tmp/KQ_localdata/"); }

bool _appPaths::pathsGetRootFromAppPath(const _kqCommandLine& commandLine, QString& diagnostic, quint8& localCopyMode,
                                        bool noRelinkDefaultCfg, bool noRelinkRenderCfg,
                                        const QString& renderAppsFolder, bool is64Bit) {
    const QByteArray programBytes = commandLine.raw(0).toLocal8Bit();
    // program is null when the command line has no argument 0; step 4 is skipped then.
    const char* program = commandLine.has(0) ? programBytes.constData() : nullptr;

    // 1. The -kqRoot switch.
    QString candidate;
    diagnostic += QLatin1String("\n[-kqRoot flag: ");
    // The match is a case-insensitive prefix, so a switch with a longer name also matches; when
    // several match, the last value wins, but every value is appended to the diagnostic.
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
    // This runs for every candidate, including one step 1 or 2 already accepted, so that one is
    // judged a second time. Example: "/opt/x/_internal_bin/" becomes "/opt/x/_bin/".
    candidate = kqNativePath(candidate).replace(QLatin1String("/_internal_"), QLatin1String("/_"));
    diagnostic += QLatin1String("\n[appPath: ") + candidate;
    judge(candidate, diagnostic, "]");

    // 4. The same from the program's path as it was started.
    if (candidate.isEmpty() && program) {
        const QString started = commandLine.raw(0);
        const qsizetype lastSeparator = started.lastIndexOf(u'/');
        // The last '/' must lie past index 2, so a very short path gives no candidate; this step
        // adds nothing to the diagnostic.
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
    // Only when all five sources fail; root is left untouched.
    if (candidate.isEmpty()) return false;

    root = candidate;
    // exeRoot is fixed before the relink step, so logs, binaries and plugins stay below the folder
    // where the installation was found.
    exeRoot = root;

    // relink_win.cfg moves the shared data; the programs stay where they were found.
    QString relinkFile = kqRelinkFileOf(root.toQString());
    // When the file is not beside the root, it is looked for at the kqReleaseFolder form of its
    // path.
    if (!kqFileExistsQString(relinkFile)) relinkFile = kqReleaseFolder(relinkFile);
    if (kqFileExistsQString(relinkFile)) {
        const QString relinked = relinkedRoot(relinkFile);
        root = relinked;
        // A relink file that names no root ends the search with root empty, and no layout is
        // built.
        if (root.isEmpty()) return false;
        // A relinked root that IsValidKQ_Root rejects is only marked in the diagnostic; it is
        // still used.
        diagnostic += QLatin1String("\n[Relink ") + root.toQString() +
                      QLatin1String(IsValidKQ_Root(root.toQString()) ? "]" : ": invalid]");
    }

    statusFolder.clear();
    for (int i = 1; i + 1 < commandLine.count(); ++i) {
        // The prefix match is case-insensitive and the last match wins; the value is taken
        // decoded, and a trailing '"' is dropped.
        if (!commandLine.raw(i).startsWith(QLatin1String("-loadstatus"), Qt::CaseInsensitive)) continue;
        QString folder = kqNativePath(commandLine.decoded(i + 1));
        if (folder.endsWith(u'"')) folder.chop(1);
        folder = withSeparator(folder);
        // A relative "../x" is resolved against the root, then cut to 250 characters.
        if (folder.startsWith(QLatin1String("..")))
            folder = kqPathResolve(root.toQString() + folder).left(pathCapacity);
        statusFolder = folder;
    }

    buildFolderLayout(commandLine, noRelinkDefaultCfg, noRelinkRenderCfg, renderAppsFolder, is64Bit);
    return true;
}

void _appPaths::buildFolderLayout(const _kqCommandLine& commandLine, bool noRelinkDefaultCfg, bool noRelinkRenderCfg,
                                  const QString& renderAppsFolder, bool is64Bit) {
    // Only root is changed to its kqReleaseFolder form; exeRoot keeps the folder as it was found.
    root = kqReleaseFolder(root.toQString(), Qt::CaseInsensitive);

    sub = under(root, kqInstall::sub);
    cfgGlobal = under(root, kqInstall::cfgGlobal);
    // With -noRelinkDefaultCfg, the program reads the global configuration from its own root
    // rather than the relinked one.
    cfgGlobalExe = noRelinkDefaultCfg ? under(exeRoot, kqInstall::cfgGlobal) : cfgGlobal.toQString();
    cfgUser = under(root, kqInstall::cfgUser);
    log = under(exeRoot, kqInstall::log);
    logUser = under(exeRoot, kqInstall::logUser);
    historyDb = under(root, kqInstall::historyDb);
    stats = under(root, kqInstall::stats);
    autoload = under(root, kqInstall::autoload);
    // A -loadstatus folder replaces the root for the job data only.
    jobData = under(statusFolder.hasData() ? statusFolder : root, kqInstall::jobData);
    cfgWebsiteTemplates = under(root, kqInstall::cfgWebsiteTemplates);

    // The render-apps folders lie below the root, the configuration's below the program
    // root with -noRelinkRenderCfg; a render-apps folder given apart holds them all.
    QString renderAppsShared = under(root, kqInstall::renderApps);
    QString renderAppsOwn = under(noRelinkRenderCfg ? exeRoot : root, kqInstall::renderApps);
    // A given render-apps folder replaces both the shared and the own base only if it exists;
    // otherwise it is ignored.
    if (!renderAppsFolder.isEmpty() && kqDirectoryExists(renderAppsFolder))
        renderAppsShared = renderAppsOwn = withSeparator(kqNativePath(renderAppsFolder)).left(renderAppsFolderCapacity);
    renderAppsConfig = renderAppsOwn + QLatin1String(kqInstall::renderAppsConfig);
    renderAppsPrePostScripts = renderAppsOwn + QLatin1String(kqInstall::renderAppsPrePostScripts);
    renderAppsScripts = renderAppsOwn + QLatin1String(kqInstall::renderAppsScripts);
    renderAppsSetEnvAll = renderAppsShared + QLatin1String(kqInstall::renderAppsSetEnvAll);
    renderAppsInstallPaths = renderAppsShared + QLatin1String(kqInstall::renderAppsInstallPaths);
    renderAppsSubmitPlugins = renderAppsShared + QLatin1String(kqInstall::renderAppsSubmitPlugins);
    renderAppsSetEnvWin = renderAppsShared + QLatin1String(kqInstall::renderAppsSetEnvWin);

    binWin = under(exeRoot, kqInstall::binWin);
    // A 32-bit program points its win64 folder at bin/win.
    binWin64 = is64Bit ? under(exeRoot, kqInstall::binWin64) : binWin.toQString();
    pluginsServerJobs = under(exeRoot, kqInstall::pluginsServerJobs);
    pluginsServerNotify = under(exeRoot, kqInstall::pluginsServerNotify);
    pluginsImage = under(exeRoot, kqInstall::pluginsImage);
    pluginsSubmitterSceneParser = under(exeRoot, kqInstall::pluginsSubmitterSceneParser);
    plugins = kqReleaseFolder(under(exeRoot, kqInstall::plugins));

    // Without argument 0, programFolder keeps whatever value it had.
    if (commandLine.has(0))
        programFolder = kqPathResolve(kqApplicationPath(commandLine.raw(0).toLocal8Bit().constData()));

    // Each layout build resets localData to the default, discarding an earlier setLocalPath.
    localData = defaultLocalDataFolder();
    deriveLocalFolders();
    threadCheck.clear();
}

void _appPaths::deriveLocalFolders() {
    // Each name ends with '/', and localData always ends with a separator (the default and
    // withSeparator both guarantee it), so the joins are well formed.
    localRenderScripts = under(localData, "renderscripts/");
    localTextures = under(localData, "textures/");
    localRendererExe = under(localData, "renderer_exe/");
    localTemp = under(localData, "temp/");
    localRenderOut = under(localData, "renderout/");
    localCachedScenes = under(localData, "cachedscenes/");
    localRendererPrefs = under(localData, "renderer_prefs/");
}

bool _appPaths::setLocalPath(const QString& folder) {
    QString chosen = folder;
    // An empty argument keeps the current local folder, or falls back to the default when there is
    // none.
    if (chosen.isEmpty()) chosen = localData.hasData() ? localData.toQString() : defaultLocalDataFolder();
    if (chosen.isEmpty()) return false;
    localData = withSeparator(kqNativePath(chosen));
    deriveLocalFolders();
    return true;
}
