#include "kqFtpNames.h"

#include <QStringTokenizer>

const char* nameRefusal(QStringView name) {
    if (name.isEmpty() || name == u"." || name == u"..") return "not a name";
    bool outsideLatin1 = false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\') return "holds a path separator";
        if (c == u'\r' || c == u'\n' || c == QChar(0)) return "holds a line break or a zero character";
        outsideLatin1 |= c.unicode() > 0xFF;
    }
    if (name.size() > kqFtpNameCapacity) return "longer than 100 characters";
    if (outsideLatin1) return "holds a character outside Latin-1";
    return nullptr;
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
        else if (c == QChar(0)) shown += QLatin1StringView("\\0");
        else shown += c;
    }
    if (name.size() > shownLength) shown += QLatin1StringView("...");
    return shown;
}
