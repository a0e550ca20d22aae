#include "kqText.h"

#include <algorithm>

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

bool kqIsControlCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == 0x200E || u == 0x200F ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool kqHasControlCharacter(QStringView text) { return std::any_of(text.begin(), text.end(), kqIsControlCharacter); }

QString kqShownControl(QChar c) {
    if (c.unicode() <= 0xFF) return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
}

QString kqShownControls(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (kqIsControlCharacter(c))
            shown += kqShownControl(c);
        else
            shown += c;
    }
    return shown;
}
