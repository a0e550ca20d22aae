/*
 * Builds installation paths by joining a root that ends with its separator to the kqInstall names,
 * and finds the root through KQ_ROOT. lookUpInstallRoot reads and normalises the variable and
 * tests it with IsValidKQ_Root. It then follows the root's relink file through kqFirstLineOfFile
 * and kqRelinkRootValue. installRootFromEnvironment keeps only a root that was found.
 */
#include "kqInstallLayout.h"

#include "kqConstants.h"
#include "kqFirstLine.h"
#include "kqPath.h"
#include "kqPlatformEnvironment.h"

namespace {

// Adds the separator only when it is missing, so "C:\farm" and "C:\farm\" both give "C:\farm\".
QString withTrailingSeparator(QString folder) {
    if (!folder.endsWith(PDs)) folder += PDs;
    return folder;
}

// No separator is inserted: "C:\farm\" + "sub/cfg_global/" + "relink_win.cfg" gives
// "C:\farm\sub/cfg_global/relink_win.cfg". The existence tests accept this mix because
// kqNativePath turns backslashes into "/".
QString below(const QString& root, const char* folder, const char* file = "") {
    return root + QLatin1String(folder) + QLatin1String(file);
}

}  // namespace

QString kqReleaseFolder(QString path, Qt::CaseSensitivity sensitivity) {
    return path.replace(QLatin1String("_debug"), QLatin1String("_release"), sensitivity);
}

QString kqRelinkFileOf(const QString& root) { return below(root, kqInstall::cfgGlobal, kqInstall::relinkName); }

bool IsValidKQ_Root(const QString& root) {
    using namespace kqInstall;
    if (root.isEmpty()) return false;
    // The folder test drops the trailing "/" of "sub/cfg_global/" because kqDirectoryExists
    // ignores only a trailing backslash. The first probe that succeeds ends the search.
    return kqFileExistsQString(below(root, cfgGlobal, globalConfigName)) || kqDirectoryExists(below(root, cfgGlobal).chopped(1)) ||
           kqFileExistsQString(below(root, binWin, clientConsoleName)) ||
           kqFileExistsQString(below(root, binWin, serverConsoleName)) || kqFileExistsQString(kqRelinkFileOf(root)) ||
           kqFileExistsQString(kqRelinkFileOf(kqReleaseFolder(root)));
}

std::optional<QString> kqRelinkRootValue(const QByteArray& firstLine) {
    // One character per byte.
    const QString line = QString::fromLatin1(firstLine).trimmed();
    const qsizetype equals = line.indexOf(u'=');
    if (!line.startsWith(QLatin1String("Root"), Qt::CaseInsensitive) || equals < 0) return std::nullopt;
    return line.mid(equals + 1).trimmed();
}

kqInstallRootLookup lookUpInstallRoot() {
    // An unset variable becomes "" here, so unset and empty are handled alike.
    const QString variable = QString::fromLocal8Bit(kqPlatform::environmentVariable("KQ_ROOT").value_or(""));
    if (variable.isEmpty()) return {kqInstallRootLookup::noVariable, QString()};
    const QString root = kqReleaseFolder(withTrailingSeparator(variable));
    if (!IsValidKQ_Root(root)) return {kqInstallRootLookup::notAnInstallation, root};

    const QString relinkFile = kqRelinkFileOf(root);
    if (!kqFileExistsQString(relinkFile)) return {kqInstallRootLookup::found, root};
    const std::optional<QByteArray> firstLine = kqFirstLineOfFile(relinkFile);
    // A relink file that exists but cannot be read ends the look-up with no root, unlike a missing
    // file, which keeps the root.
    if (!firstLine) return {kqInstallRootLookup::relinkUnreadable, QString()};
    const std::optional<QString> relinked = kqRelinkRootValue(*firstLine);
    if (!relinked) return {kqInstallRootLookup::found, root};
    // The relinked folder is neither tested nor given "_release". "Root=" with nothing after it
    // gives the separator alone.
    return {kqInstallRootLookup::found, withTrailingSeparator(*relinked)};
}

QString installRootFromEnvironment() {
    const kqInstallRootLookup lookup = lookUpInstallRoot();
    return lookup.outcome == kqInstallRootLookup::found ? lookup.root : QString();
}
