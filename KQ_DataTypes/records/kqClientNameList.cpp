/*
 * Fills the name list from one text: split at ';' when present, else at ',', each part trimmed, at
 * most capacity names kept.
 */
#include "kqClientNameList.h"

#include "kqStringQt.h"

#include <QStringList>

void _ClientNameList::setFromString(const QString& text) {
    const QChar separator = text.contains(u';') ? u';' : u',';
    const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    names.clear();
    for (const QString& part : parts.mid(0, capacity)) names.emplace_back(part.trimmed());
}
