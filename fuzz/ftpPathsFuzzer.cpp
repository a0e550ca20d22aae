// Server paths as the mirror builds them: below the login folder the server reported and
// the configured target folder (fPath), a folder of a listing and a name from a listing
// or the local folder. The input holds the four, in this order, separated by NUL bytes
// (the login folder as the server's bytes, fPath in UTF-8, the folder and the name as a
// listing gives them). Besides never crashing: the target folder is a plain absolute
// folder below the login folder (ftpPathRules.h); a path is built when every part of the
// folder and the name is a name the mirror may act on, and only then; a path built lies
// in the target folder and names below it exactly those parts, so that it leaves the
// target folder however a server reads it (a part of dots and blanks taken for ".."); and
// the URL path the session hands libcurl for it decodes, segment by segment, to exactly
// its parts, with nothing but unreserved characters, escapes and the "/" between them.

#include "ftpPathRules.h"
#include "kqFtpNames.h"
#include "kqFtpText.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

// The folders a server goes through for the path, reading a part of only dots and
// blanks as "..": the parts of the folder it ends in, or nothing when it rises above
// the server's root.
std::optional<QStringList> resolvedAsAServerMight(const QString& path) {
    QStringList folders;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (!isDotsAndBlanks(part))
            folders.append(part);
        else if (folders.isEmpty())
            return std::nullopt;
        else
            folders.removeLast();
    }
    return folders;
}

bool isUrlPathCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '%' || c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QList<QByteArray> fields = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    fields.resize(4);
    // Until the server reports a usable login folder, paths lie below "/".
    const QString login = loginFolderRefusal(fields[0]) ? QStringLiteral("/") : targetFolder(QString::fromUtf8(fields[0]));
    const QString fPath = QString::fromUtf8(fields[1]);
    const QString folder = listedName(fields[2]);
    const QString name = listedName(fields[3]);
    if (targetFolderRefusal(fPath)) return 0;
    const QString root = login + targetFolder(fPath).sliced(1);
    check(isPlainFolder(root));

    QStringList asked = folder.isEmpty() ? QStringList() : folder.split(u'/');
    if (!name.isEmpty()) asked.append(name);
    const std::optional<QString> path = remotePath(root, folder, name);
    check(path.has_value() == std::all_of(asked.begin(), asked.end(), [](const QString& part) { return isName(part); }));
    if (!path) return 0;

    check(path->startsWith(root) && (!name.isEmpty() || path->endsWith(u'/')));
    const QStringList below = path->sliced(root.size()).split(u'/', Qt::SkipEmptyParts);
    check(below == asked);
    const std::optional<QStringList> reached = resolvedAsAServerMight(*path);
    check(reached && *reached == root.split(u'/', Qt::SkipEmptyParts) + asked);

    const QByteArray url = ftpUrlPath(*path);
    check(std::all_of(url.begin(), url.end(), isUrlPathCharacter));
    const QList<QByteArray> segments = url.split('/');
    const QStringList parts = path->split(u'/');
    check(segments.size() == parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) check(QByteArray::fromPercentEncoding(segments[i]) == parts[i].toUtf8());
    return 0;
}
