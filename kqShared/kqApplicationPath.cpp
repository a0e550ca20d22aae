/*
 * Finds the folder of the running program, taking it from argv0 when argv0 is a path to the same
 * file as /proc/self/exe.
 */
#include "kqApplicationPath.h"

#include "kqPlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

QString kqApplicationPath(const char* argv0) {
    const char running[] = "/proc/self/exe";
    QString program;
    // A bare name is skipped because the shell found it on the search path, so resolving it
    // against the current folder could name another file.
    if (argv0 && std::strchr(argv0, '/') && kqPlatform::sameFile(argv0, running))
        program = QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(argv0)));
    else
        program = QFile::symLinkTarget(QString::fromLatin1(running));
    // path() drops the file name; cleanPath and symLinkTarget both give absolute paths, so the
    // result is absolute.
    return QFileInfo(program).path() + u'/';
}
