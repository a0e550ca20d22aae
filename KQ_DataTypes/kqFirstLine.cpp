#include "kqFirstLine.h"

#include "kqPath.h"
#include "kqRegularFile.h"

namespace {

// The first lines read here (a version, a root folder) are short; a file without a line
// break is not read whole.
constexpr qint64 firstLineLimit = 4096;

}  // namespace

std::optional<QByteArray> kqFirstLineOfFile(const QString& path) {
    QFile file;
    if (!kqOpenRegularFileForRead(QFile::encodeName(kqNativePath(path)), file)) return std::nullopt;
    QByteArray line = file.readLine(firstLineLimit);
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}
