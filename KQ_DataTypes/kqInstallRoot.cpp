#include "kqInstallRoot.h"

#include "kqConstants.h"
#include "kqPath.h"
#include "kqPlatformEnvironment.h"
#include "kqPlatformFiles.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

InstallRootLookup lookUpInstallRoot() {
    const QString variable = QString::fromLocal8Bit(kqPlatform::environmentVariable("KQ_ROOT").value_or(""));
    if (variable.isEmpty()) return {InstallRootLookup::noVariable, QString()};
    const QString root = releaseFolder(withTrailingSeparator(variable));
    if (!IsValidKQ_Root(root)) return {InstallRootLookup::notAnInstallation, root};

    const QString relinkFile = relinkFileBelow(root);
    if (!kqFileExistsQString(relinkFile)) return {InstallRootLookup::found, root};
    // Opened only as a regular file: a FIFO in its place must not block the program.
    const int fd = kqPlatform::openRegularFile(QFile::encodeName(kqNativePath(relinkFile)).constData(), O_RDONLY);
    QFile relink;
    if (fd < 0) return {InstallRootLookup::relinkUnreadable, QString()};
    if (!relink.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {InstallRootLookup::relinkUnreadable, QString()};
    }

    // The first line only, one character per byte.
    const QString firstLine = QString::fromLatin1(relink.readLine()).trimmed();
    const qsizetype equals = firstLine.indexOf(u'=');
    if (!firstLine.startsWith(QLatin1String("Root"), Qt::CaseInsensitive) || equals < 0)
        return {InstallRootLookup::found, root};
    return {InstallRootLookup::found, withTrailingSeparator(firstLine.mid(equals + 1).trimmed())};
}

QString installRootFromEnvironment() {
    const InstallRootLookup lookup = lookUpInstallRoot();
    return lookup.outcome == InstallRootLookup::found ? lookup.root : QString();
}
