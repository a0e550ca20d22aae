#include "kqApplicationPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/stat.h>

namespace {

bool sameFile(const QByteArray& a, const QByteArray& b) {
    struct stat first, second;
    return ::stat(a.constData(), &first) == 0 && ::stat(b.constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

QString kqApplicationPath(const char* argv0) {
    const QByteArray running("/proc/self/exe");
    QString program;
    if (argv0 && std::strchr(argv0, '/') && sameFile(argv0, running))
        program = QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(argv0)));
    else
        program = QFile::symLinkTarget(QString::fromLatin1(running));
    return QFileInfo(program).path() + u'/';
}
