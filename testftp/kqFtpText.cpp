#include "kqFtpText.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cstdlib>

QByteArray ftpUrlPath(const QString& path) {
    QByteArray result;
    const QStringList segments = path.split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0) result += '/';
        result += QUrl::toPercentEncoding(segments[i]);
    }
    return result;
}

bool hasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

namespace {

const QString hidden = QStringLiteral("********");

// One line: a PASS command (possibly behind a trace prefix such as "OUT: ") or an
// authorization header keeps only its name.
QString maskLine(const QString& line) {
    static const QRegularExpression command(QStringLiteral(R"(^((?:\w+: )?PASS)\b.*$)"));
    static const QRegularExpression header(
        QStringLiteral(R"(^((?:\w+: )?(?:Proxy-)?Authorization:).*$)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression urlLogin(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://[^/@\s:]*):[^/@\s]*@)"));
    QString masked = line;
    masked.replace(command, QStringLiteral("\\1 ") + hidden);
    masked.replace(header, QStringLiteral("\\1 ") + hidden);
    masked.replace(urlLogin, QStringLiteral("\\1:") + hidden + u'@');
    return masked;
}

bool mayHoldSecret(const QString& text) {
    return text.contains(QLatin1StringView("PASS")) || text.contains(QLatin1StringView("uthorization"), Qt::CaseInsensitive) ||
           (text.contains(QLatin1StringView("://")) && text.contains(u'@'));
}

}  // namespace

QString maskSecrets(const QString& text) {
    if (!mayHoldSecret(text)) return text;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) line = maskLine(line);
    return lines.join(u'\n');
}

QString durationText(int64_t seconds) {
    const int64_t magnitude = seconds < 0 ? -seconds : seconds;
    return QStringLiteral("%1%2.%3")
        .arg(seconds < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 60)
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString clockOffsetText(int64_t offsetSeconds) {
    const int64_t hours = offsetSeconds / 3600;
    const int64_t minutes = std::llabs(offsetSeconds / 60 - hours * 60);
    const int64_t seconds = std::llabs(offsetSeconds % 60);
    return QStringLiteral("%1:%2,%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}
