/*
 * Works on farm paths as text and asks the file system about them. kqPathResolve collapses doubled
 * separators, then walks leading ".." folders upward by cutting the text before them with
 * kqGetDirName. It stops at roots and variable folders found by isRoot and isVariableFolder. The
 * existence tests convert a path with kqNativePath, encode it for the file system and compare
 * kqPlatform::pathKind with the kind wanted.
 */
#include "kqPath.h"

#include "kqPlatformFiles.h"
#include "kqStringQt.h"

#include <QFile>

namespace {

constexpr int pathCapacity = 500;

// "<SceneFolder>" or "<SceneFolder>\": one variable and nothing else.
bool isVariableFolder(const QString& head, QChar separator) {
    if (!head.startsWith(u'<')) return false;
    const QString folder = head.endsWith(separator) ? head.chopped(1) : head;
    return folder.endsWith(u'>') && !folder.contains(separator);
}

// "\", "C:", "C:\", "\\", "\\server\", "\\server\share\": nothing above to go up to.
bool isRoot(const QString& head, QChar separator) {
    // Drops one trailing separator before testing. "C:" is a root. "\\server\share\" leaves
    // "server\share" with one separator and is a root; "\\server\share\dir" has two and is not.
    if (head == separator) return true;
    const QString folder = head.endsWith(separator) ? head.chopped(1) : head;
    if (folder.size() == 2 && folder.at(1) == u':') return true;
    const bool unc = head.size() >= 2 && head.at(0) == separator && head.at(1) == separator;
    return unc && folder.mid(2).count(separator) <= 1;
}

// The first ".." that is a whole folder: at the start or after a separator.
qsizetype firstUpFolder(const QString& path, const QString& up) {
    // A match counts only when it follows the separator, up.back(). In "dir..\..\x" the hit at
    // index 3 follows "r" and is skipped; the hit at index 6 is returned.
    for (qsizetype at = path.indexOf(up); at >= 0; at = path.indexOf(up, at + 1))
        if (at == 0 || path.at(at - 1) == up.back()) return at;
    return -1;
}

QString withoutDoubledSeparators(const QString& path, QChar separator) {
    QString result;
    result.reserve(path.size());
    for (const QChar c : path)
        if (c != separator || !result.endsWith(separator)) result += c;
    return result;
}

kqPlatform::PathKind kindOf(const QString& farmPath) {
    return kqPlatform::pathKind(QFile::encodeName(kqNativePath(farmPath)).constData());
}

}  // namespace

_kqString<500> toLongPath(const _kqString<500>& path) {
    _kqString<500> longPath;
    // For a UNC path one leading backslash is dropped, so "\\server\share" becomes
    // "\\?\UNC\server\share".
    if (path.length >= 2 && path.units[0] == u'\\' && path.units[1] == u'\\') {
        longPath = "\\\\?\\UNC";
        return longPath.append(path.units + 1, path.length - 1);
    }
    longPath = "\\\\?\\";
    return longPath.append(path);
}

QString kqGetFileNameBase(const QString& path, QChar separator) {
    QString name = path;
    const qsizetype lastSeparator = name.lastIndexOf(separator);
    if (lastSeparator >= 2) name.remove(0, lastSeparator + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 2) name.truncate(dot);
    return name;
}

QString kqGetDirName(const QString& path, QChar separator) {
    // Texts of two characters or fewer come back unchanged. Longer ones still hold two characters
    // after the chop, so at(1) is in range.
    if (path.size() <= 2) return path;
    QString folder = path;
    if (folder.endsWith(separator)) folder.chop(1);

    qsizetype keep = 0;  // separators before this index belong to the root
    if (folder.at(0) == separator && folder.at(1) == separator) {
        const qsizetype afterServer = folder.indexOf(separator, 2);
        keep = afterServer < 0 ? -1 : folder.indexOf(separator, afterServer + 1);
        // A UNC path with no separator after the share, such as "\\server\share\", comes back as
        // "\\server\share" without a trailing separator.
        if (keep < 0) return folder;
    } else if (folder.at(1) == u':') {
        keep = 2;
    }
    const qsizetype last = folder.lastIndexOf(separator);
    if (last < 0) return QString();
    if (last >= keep) folder.truncate(last);
    return folder + separator;
}

QString kqPathResolve(const QString& path) {
    if (path.size() <= 1) return path;
    const QChar separator = path.contains(u'\\') ? u'\\' : u'/';
    QString collapsed = withoutDoubledSeparators(path, separator);
    // Restores the leading UNC pair that withoutDoubledSeparators collapsed.
    if (path.at(0) == separator && path.at(1) == separator) collapsed.prepend(separator);

    const QString up = QStringLiteral("..") + separator;
    const qsizetype firstUp = firstUpFolder(collapsed, up);
    if (firstUp < 0) return collapsed;
    QString head = collapsed.left(firstUp);
    QString rest = collapsed.mid(firstUp);
    // The text is returned as given, not even collapsed, when a lone variable folder such as
    // "<SceneFolder>\" leads directly to the first "..".
    if (isVariableFolder(head, separator)) return path;

    // In "C:\a\b\..\..\c" each pass drops one "..\" and one folder of head, going from "C:\a\b\"
    // to "C:\a\" to "C:\", which gives "C:\c".
    while (rest.startsWith(up)) {
        if (head.isEmpty() || isRoot(head, separator) || isVariableFolder(head, separator)) break;
        rest.remove(0, up.size());
        // kqGetDirName leaves texts of 2 characters alone; a one-character folder goes to "".
        head = head.size() == 2 ? QString() : kqGetDirName(head, separator);
    }
    return head + rest;
}

_kqString<500> kqPathResolve(const _kqString<500>& path) { return _kqString<500>(kqPathResolve(path.toQString())); }

QString kqNativePath(const QString& farmPath) {
    QString native = farmPath;
    return native.replace(u'\\', u'/');
}

bool kqFileExists(const _kqString<500>& path) { return kindOf(path.toQString()) == kqPlatform::PathKind::File; }

bool kqFileExistsQString(const QString& path) { return kqFileExists(_kqString<500>(path)); }

bool kqDirectoryExists(const QString& path) {
    if (path.size() <= 2) return false;
    QString folder = path.left(pathCapacity);
    // Only a trailing backslash is removed; a trailing "/" stays.
    if (folder.endsWith(u'\\')) folder.chop(1);
    return kindOf(folder) == kqPlatform::PathKind::Directory;
}
