#pragma once
// Folder trees for the mirror's tests: writing local files with an old modification
// time, and reading a whole tree back as "path -> content" for comparisons.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <string>
#include <vector>

// Writes root/relativePath (creating its folders), dated a day back so that a copy
// uploaded now is clearly newer.
void writeTreeFile(const QString& root, const QString& relativePath, const QByteArray& content);
// A sparse file of the given size, dated a day back.
void writeSparseFile(const QString& root, const QString& relativePath, qint64 size);
// Dates every file below root a day back, as writeTreeFile does; false when one could not
// be dated.
bool dateTreeBack(const QString& root);

// Every entry below root: folders as "<dir>", files as their content (files above
// 64 KiB as "<size> bytes, md5 <hex>").
QMap<QString, QByteArray> readTree(const QString& root);
// The same without the clock probe "ftptimer" at its top: a server folder as a run
// leaves it.
QMap<QString, QByteArray> readTreeWithoutProbe(const QString& root);
// The paths of a tree as readTree gives it, readable in a failure message.
std::vector<std::string> treePaths(const QMap<QString, QByteArray>& tree);
