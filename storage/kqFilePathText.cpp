/*
 * Text helpers for farm paths; only fileExtension treats "/" as a separator as well.
 */
#include "kqFilePathText.h"

QString toBackslashes(QString path) { return path.replace(u'/', u'\\'); }

QString fileExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype nameStart = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1;
    // "C:\a.b\file" has its dot at 4 and its name start at 7, so the whole path is returned;
    // "C:\x.ini" gives ".ini".
    return dot >= 2 && dot >= nameStart ? path.mid(dot) : path;
}

QString fileNameOfPath(const QString& path) {
    const qsizetype separator = path.lastIndexOf(u'\\');
    // "ab\c" has its separator at 2 and gives "c"; "\c" has it at 0 and gives "\c".
    return separator >= 2 ? path.mid(separator + 1) : path;
}
