#include "kqText.h"

QString bool2str(bool value, bool asWord) {
    if (asWord) return value ? QStringLiteral("true") : QStringLiteral("false");
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

static bool isWordBreak(QChar c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; }

QString tagUtf8Words(QString text, bool) {
    if (text.contains(QLatin1String("<UTF8"))) return text;
    qsizetype p = 0;
    while (p < text.size()) {
        if (text.at(p).unicode() <= 255) {
            ++p;
            continue;
        }
        qsizetype start = p;
        while (start > 0 && !isWordBreak(text.at(start - 1))) --start;
        qsizetype end = p;
        while (end < text.size() && !isWordBreak(text.at(end))) ++end;
        const QString tag = QLatin1String("<UTF8") + QString::fromLatin1(text.mid(start, end - start).toUtf8()) +
                            QLatin1Char('>');
        text.replace(start, end - start, tag);
        p = start + tag.size();
    }
    return text;
}
