/*
 * Tests whether a folder is a farm installation root and finds the root through KQ_ROOT; every
 * path below the root is joined from its parts with PDs. lookUpInstallRoot normalises the variable
 * and tests it with IsValidKQ_Root. It then reads the first line of the root's relink_win.cfg, and
 * when kqRelinkRootValue finds a folder there, it returns that folder instead.
 */
#include "kqInstallRoot.h"

#include "kqConstants.h"
#include "kqFirstLine.h"
#include "kqPath.h"
#include "kqPlatformEnvironment.h"

namespace {

// Puts PDs between the parts, never before the first or after the last. {"sub", "cfg_global"}
// gives "sub\cfg_global" in a backslash build, so the root passed in must end with its separator.
QString joined(std::initializer_list<const char*> parts) {
    QString path;
    for (const char* part : parts) {
        if (!path.isEmpty()) path += PDs;
        path += QLatin1String(part);
    }
    return path;
}

QString relinkFileBelow(const QString& root) { return root + joined({"sub", "cfg_global", "relink_win.cfg"}); }

QString withTrailingSeparator(QString folder) {
    if (!folder.endsWith(PDs)) folder += PDs;
    return folder;
}

// The replacement is case-sensitive, so "_DEBUG" is left as it stands.
QString releaseFolder(QString folder) { return folder.replace(QLatin1String("_debug"), QLatin1String("_release")); }

}  // namespace

bool IsValidKQ_Root(const QString& root) {
    if (root.isEmpty()) return false;
    return kqFileExistsQString(root + joined({"sub", "cfg_global", "globalconfig.ini"})) ||
           kqDirectoryExists(root + joined({"sub", "cfg_global"})) ||
           kqFileExistsQString(root + joined({"bin", "win", "kqClientconsole.exe"})) ||
           kqFileExistsQString(root + joined({"bin", "win", "kqServerconsole.exe"})) ||
           kqFileExistsQString(relinkFileBelow(root)) || kqFileExistsQString(relinkFileBelow(releaseFolder(root)));
}

std::optional<QString> kqRelinkRootValue(const QByteArray& firstLine) {
    // One character per byte.
    const QString line = QString::fromLatin1(firstLine).trimmed();
    const qsizetype equals = line.indexOf(u'=');
    // Only the start of the line is checked, so "RootFolder = D:\x" also yields "D:\x". A line
    // with no "=" yields nothing.
    if (!line.startsWith(QLatin1String("Root"), Qt::CaseInsensitive) || equals < 0) return std::nullopt;
    return line.mid(equals + 1).trimmed();
}

InstallRootLookup lookUpInstallRoot() {
    const QString variable = QString::fromLocal8Bit(kqPlatform::environmentVariable("KQ_ROOT").value_or(""));
    if (variable.isEmpty()) return {InstallRootLookup::noVariable, QString()};
    // The separator is added before "_debug" is replaced, and both the test and the relink path
    // use this normalised root.
    const QString root = releaseFolder(withTrailingSeparator(variable));
    if (!IsValidKQ_Root(root)) return {InstallRootLookup::notAnInstallation, root};

    const QString relinkFile = relinkFileBelow(root);
    if (!kqFileExistsQString(relinkFile)) return {InstallRootLookup::found, root};
    const std::optional<QByteArray> firstLine = kqFirstLineOfFile(relinkFile);
    // A relink file that exists but cannot be read ends the look-up with no root, unlike a missing
    // one.
    if (!firstLine) return {InstallRootLookup::relinkUnreadable, QString()};
    const std::optional<QString> relinked = kqRelinkRootValue(*firstLine);
    if (!relinked) return {InstallRootLookup::found, root};
    return {InstallRootLookup::found, withTrailingSeparator(*relinked)};
}

QString installRootFromEnvironment() {
    const InstallRootLookup lookup = lookUpInstallRoot();
    return lookup.outcome == InstallRootLookup::found ? lookup.root : QString();
}
