/*
 * Parses the exclude-list text into at most 20 names, replacing every earlier name.
 */
#include "kqExcludeList.h"

#include "kqConfigText.h"

#include <QStringList>

void _excludeList::fromText(const QString& text) {
    for (_kqString<50>& name : names) name.clear();
    // A ";" anywhere wins: "a,b;c" gives "a,b" and "c".
    const QChar separator = text.contains(u';') ? u';' : u',';
    const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    count = qint32(qMin<qsizetype>(parts.size(), capacity));
    for (int i = 0; i < count; ++i) {
        const QString name = parts.at(i).trimmed();
        kqSetText(names[i], keepCase ? name : name.toLower());
    }
}
