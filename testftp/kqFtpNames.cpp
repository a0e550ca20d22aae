#include "kqFtpNames.h"

#include <QStringTokenizer>

namespace {

bool isControlCharacter(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

}  // namespace

const char* nameRefusal(QStringView name) {
    if (name.isEmpty() || name == u"." || name == u"..") return "not a name";
    bool outsideLatin1 = false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\') return "holds a path separator";
        if (isControlCharacter(c)) return "holds a control character";
        outsideLatin1 |= c.unicode() > 0xFF;
    }
    if (name.size() > kqFtpNameCapacity) return "longer than 100 characters";
    if (outsideLatin1) return "holds a character outside Latin-1";
    return nullptr;
}

const char* targetFolderRefusal(QStringView fPath) {
    if (fPath.contains(QLatin1StringView("://"))) return "it is a URL, not a folder";
    for (const QChar c : fPath) {
        if (c == u'\\') return "it holds a backslash";
        if (isControlCharacter(c)) return "it holds a control character";
    }
    for (const QStringView part : QStringTokenizer(fPath, u'/', Qt::SkipEmptyParts)) {
        if (part == u"." || part == u"..") return "it holds a \".\" or \"..\" part";
        if (part.startsWith(u'~')) return "a part starts with \"~\"";
    }
    return nullptr;
}

QString targetFolder(QStringView fPath) {
    QString folder = QStringLiteral("/");
    for (const QStringView part : QStringTokenizer(fPath, u'/', Qt::SkipEmptyParts)) {
        folder += part;
        folder += u'/';
    }
    return folder;
}

int folderDepth(QStringView folder) {
    return folder.isEmpty() ? 0 : int(folder.count(u'/')) + 1;
}

std::optional<QString> remotePath(const QString& root, QStringView folder, QStringView name) {
    QString path = root;
    if (!folder.isEmpty()) {
        for (const QStringView part : QStringTokenizer(folder, u'/')) {
            if (nameRefusal(part)) return std::nullopt;
            path += part;
            path += u'/';
        }
    }
    if (name.isEmpty()) return path;
    if (nameRefusal(name)) return std::nullopt;
    return path += name;
}

QString shownName(QStringView name) {
    constexpr qsizetype shownLength = 120;
    QString shown;
    for (const QChar c : name.left(shownLength)) {
        if (c == u'\r') shown += QLatin1StringView("\\r");
        else if (c == u'\n') shown += QLatin1StringView("\\n");
        else if (c == u'\t') shown += QLatin1StringView("\\t");
        else if (c == QChar(0)) shown += QLatin1StringView("\\0");
        else if (isControlCharacter(c)) shown += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QChar(u'0'));
        else shown += c;
    }
    if (name.size() > shownLength) shown += QLatin1StringView("...");
    return shown;
}
