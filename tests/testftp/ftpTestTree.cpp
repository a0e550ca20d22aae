/*
 * Writes and reads back the folder trees the mirror tests compare. Written files go through
 * writeDatedBack, which creates the folders, fills the file and sets its time a day back; readTree
 * walks a tree into a map keyed by relative path, which readTreeWithoutProbe and treePaths build
 * on.
 */
#include "ftpTestTree.h"

#include "kqFileHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

bool dateBack(const QString& path) {
    _kqTime dayAgo(true);
    // Takes 86400 seconds, one day, off the time dayAgo starts with and sets that as the file's
    // time; the result is setFileTime's.
    dayAgo.seconds -= 86400;
    return setFileTime(path, &dayAgo);
}

}  // namespace

namespace {

// Opens root/relativePath for writing (creating its folders), lets `fill` write it, and
// dates it a day back.
template <class Fill>
void writeDatedBack(const QString& root, const QString& relativePath, Fill fill) {
    const QString path = root + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile file(path);
        // A file that cannot be opened is left unfilled, but dateBack is still tried on it.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fill(file);
    }
    dateBack(path);
}

}  // namespace

void writeTreeFile(const QString& root, const QString& relativePath, const QByteArray& content) {
    writeDatedBack(root, relativePath, [&](QFile& file) { file.write(content); });
}

bool dateTreeBack(const QString& root) {
    bool dated = true;
    for (QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories); files.hasNext();)
        dated = dateBack(files.next()) && dated;
    return dated;
}

void writeSparseFile(const QString& root, const QString& relativePath, qint64 size) {
    writeDatedBack(root, relativePath, [&](QFile& file) { file.resize(size); });
}

QMap<QString, QByteArray> readTree(const QString& root) {
    QMap<QString, QByteArray> tree;
    // Hidden entries count too, so a leftover dot file shows in a comparison.
    QDirIterator found(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        found.next();
        const QFileInfo info = found.fileInfo();
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        if (info.isDir()) {
            tree.insert(relative, "<dir>");
            continue;
        }
        QFile file(info.filePath());
        // Files that cannot be opened are left out of the map.
        if (!file.open(QIODevice::ReadOnly)) continue;
        // Up to 64 KiB a file is kept whole; a 100000-byte file becomes "100000 bytes, md5 " and
        // 32 hex digits, so large sparse files compare cheaply.
        if (info.size() <= 65536) {
            tree.insert(relative, file.readAll());
            continue;
        }
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(&file);
        tree.insert(relative, QByteArray::number(info.size()) + " bytes, md5 " + md5.result().toHex());
    }
    return tree;
}

std::vector<std::string> treePaths(const QMap<QString, QByteArray>& tree) {
    std::vector<std::string> paths;
    // keys() come in QMap's sorted order, so the paths are sorted.
    for (const QString& path : tree.keys()) paths.push_back(path.toStdString());
    return paths;
}

QMap<QString, QByteArray> readTreeWithoutProbe(const QString& root) {
    QMap<QString, QByteArray> tree = readTree(root);
    tree.remove(QStringLiteral("ftptimer"));
    return tree;
}
