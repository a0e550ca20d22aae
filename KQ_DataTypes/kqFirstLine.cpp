#include "kqFirstLine.h"

#include "kqPath.h"
#include "kqRegularFile.h"

std::optional<QByteArray> kqFirstLineOfFile(const QString& path) {
    QFile file;
    if (!kqOpenRegularFileForRead(QFile::encodeName(kqNativePath(path)), file)) return std::nullopt;
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}
