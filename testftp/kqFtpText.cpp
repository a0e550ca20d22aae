#include "kqFtpText.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cstdlib>
#include <ctime>
#include <string.h>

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
const QLatin1StringView schemeEnd("://");

// Where the user-info of the URL whose authority starts at `start` ends: the last "@"
// before the end of the line or the next URL; -1 when there is none.
qsizetype userInfoEnd(QStringView line, qsizetype start) {
    qsizetype end = line.indexOf(schemeEnd, start);
    if (end < 0) end = line.size();
    const qsizetype at = line.first(end).lastIndexOf(u'@');
    return at >= start ? at : -1;
}

// Where the password of the user-info whose authority starts at `start` lies: from the
// first ":" of the user-info to its end. first is -1 when there is none.
struct PasswordPlace {
    qsizetype first = -1, end = -1;
};
PasswordPlace passwordAt(QStringView text, qsizetype start) {
    const qsizetype at = userInfoEnd(text, start);
    const qsizetype colon = at < 0 ? -1 : text.first(at).indexOf(u':', start);
    if (colon < 0) return {};
    return {colon + 1, at};
}

// The authority of a server URL starts after "://", or at once when it has no scheme.
qsizetype authorityStart(QStringView server) {
    const qsizetype scheme = server.indexOf(schemeEnd);
    return scheme < 0 ? 0 : scheme + schemeEnd.size();
}

// The password of the first URL at or after `from` that carries one.
PasswordPlace findUrlPassword(QStringView text, qsizetype from) {
    for (qsizetype scheme = text.indexOf(schemeEnd, from); scheme >= 0;
         scheme = text.indexOf(schemeEnd, scheme + schemeEnd.size())) {
        const PasswordPlace place = passwordAt(text, scheme + schemeEnd.size());
        if (place.first >= 0) return place;
    }
    return {};
}

// The password of every "scheme://user:password@" in the line, hidden.
QString maskUrlPasswords(QString line) {
    for (PasswordPlace place = findUrlPassword(line, 0); place.first >= 0;
         place = findUrlPassword(line, place.first + hidden.size()))
        line.replace(place.first, place.end - place.first, hidden);
    return line;
}

// One line: a PASS command (possibly behind a trace prefix such as "OUT: ") or an
// authorization header keeps only its name.
QString maskLine(const QString& line) {
    static const QRegularExpression command(QStringLiteral(R"(^((?:\w+: )?PASS)\b.*$)"));
    static const QRegularExpression header(
        QStringLiteral(R"(^((?:\w+: )?(?:Proxy-)?Authorization:).*$)"), QRegularExpression::CaseInsensitiveOption);
    QString masked = line;
    masked.replace(command, QStringLiteral("\\1 ") + hidden);
    masked.replace(header, QStringLiteral("\\1 ") + hidden);
    return maskUrlPasswords(masked);
}

bool mayHoldSecret(const QString& text) {
    return text.contains(QLatin1StringView("PASS")) || text.contains(QLatin1StringView("uthorization"), Qt::CaseInsensitive) ||
           (text.contains(schemeEnd) && text.contains(u'@'));
}

constexpr qsizetype shortestMaskedValue = 4;

}  // namespace

QString maskSecrets(const QString& text, const QStringList& values) {
    QString masked = text;
    if (mayHoldSecret(text)) {
        QStringList lines = text.split(u'\n');
        for (QString& line : lines) line = maskLine(line);
        masked = lines.join(u'\n');
    }
    for (const QString& value : values)
        if (value.size() >= shortestMaskedValue) masked.replace(value, hidden);
    return masked;
}

QString urlPassword(const QString& url) {
    const PasswordPlace place = passwordAt(url, authorityStart(url));
    return place.first < 0 ? QString() : url.mid(place.first, place.end - place.first);
}

int serverPort(const QString& server) {
    const qsizetype start = authorityStart(server);
    const qsizetype at = userInfoEnd(server, start);
    QStringView host = QStringView(server).sliced(at < 0 ? start : at + 1);
    host = host.first(host.indexOf(u'/') < 0 ? host.size() : host.indexOf(u'/'));
    const qsizetype colon = host.lastIndexOf(u':');
    // An IPv6 address without a port ends with "]"; its own colons lie before it.
    if (colon < 0 || colon < host.lastIndexOf(u']')) return -1;
    bool isNumber = false;
    const int port = host.sliced(colon + 1).toInt(&isNumber);
    return isNumber && port >= 0 && port <= 65535 ? port : -1;
}

QString serverWithPort(const QString& server, int port) {
    return serverPort(server) < 0 ? server + u':' + QString::number(port) : server;
}

void wipe(QString& text) {
    if (!text.isEmpty() && text.isDetached()) explicit_bzero(text.data(), sizeof(QChar) * size_t(text.size()));
    text = QString();
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty() && bytes.isDetached()) explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}

QString durationText(int64_t seconds) {
    const int64_t magnitude = seconds < 0 ? -seconds : seconds;
    return QStringLiteral("%1%2.%3")
        .arg(seconds < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 60)
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString elapsedText(int64_t start) {
    const int64_t took = int64_t(std::time(nullptr)) - start;
    return durationText(took == 0 ? 1 : took);
}

QString clockOffsetText(int64_t offsetSeconds) {
    const int64_t hours = offsetSeconds / 3600;
    const int64_t minutes = std::llabs(offsetSeconds / 60 - hours * 60);
    const int64_t seconds = std::llabs(offsetSeconds % 60);
    return QStringLiteral("%1:%2,%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}
