#include "ftpTestTree.h"

#include "kqFileHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

void dateBack(const QString& path) {
    _kqTime dayAgo(true);
    dayAgo.seconds -= 86400;
    setFileTime(path, &dayAgo);
}

}  // namespace

void makeTreeFolder(const QString& root, const QString& relativePath) {
    QDir(root).mkpath(relativePath);
}

void writeTreeFile(const QString& root, const QString& relativePath, const QByteArray& content) {
    const QString path = root + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(content);
    file.close();
    dateBack(path);
}

void writeSparseFile(const QString& root, const QString& relativePath, qint64 size) {
    const QString path = root + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.resize(size);
    file.close();
    dateBack(path);
}

QMap<QString, QByteArray> readTree(const QString& root) {
    QMap<QString, QByteArray> tree;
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
        if (!file.open(QIODevice::ReadOnly)) continue;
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
