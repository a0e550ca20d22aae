#include "kqProcessCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace {

// The executable's file name of one process, empty for a process that has ended or
// runs no program of its own (a kernel thread, a zombie).
QString executableName(const QString& processFolder) {
    QString path = QFile::symLinkTarget(processFolder + QLatin1String("/exe"));
    // A program replaced on disk while it runs links to "<path> (deleted)".
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted)) path.chop(deleted.size());
    if (path.isEmpty()) {
        QFile commandLine(processFolder + QLatin1String("/cmdline"));
        if (!commandLine.open(QIODevice::ReadOnly)) return {};
        path = QFile::decodeName(commandLine.readLine(4096).split('\0').value(0));
    }
    return QFileInfo(path).fileName();
}

}  // namespace

bool ourProcessAlreadyExists(const QString& name) {
    if (name.isEmpty()) return false;
    const QString ownId = QString::number(QCoreApplication::applicationPid());
    const QStringList processIds = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : processIds) {
        bool numeric = false;
        id.toLongLong(&numeric);
        if (!numeric || id == ownId) continue;
        if (executableName(QLatin1String("/proc/") + id) == name) return true;
    }
    return false;
}
