#include "kqFtpText.h"

#include <QStringList>
#include <QStringTokenizer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string.h>
#include <vector>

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

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Where the secret of a PASS command or of an authorization header starts in a line (a
// trace prefix such as "OUT: " may come first): after "PASS" or after the header's ":".
// -1 for any other line. Only the line's head is read. Text is a QStringView, or a
// QLatin1StringView over bytes that no text holds yet.
template <typename Text>
qsizetype credentialStart(Text line) {
    qsizetype prefix = 0;
    while (prefix < line.size() && isWordCharacter(QChar(line[prefix]))) ++prefix;
    prefix = prefix > 0 && line.sliced(prefix).startsWith(QLatin1StringView(": ")) ? prefix + 2 : 0;
    for (const qsizetype head : {prefix, qsizetype(0)}) {
        const Text rest = line.sliced(head);
        const QLatin1StringView pass("PASS");
        if (rest.startsWith(pass) && (rest.size() == pass.size() || !isWordCharacter(QChar(rest[pass.size()]))))
            return head + pass.size();
        const QLatin1StringView proxy("Proxy-"), header("Authorization:");
        const qsizetype named = rest.startsWith(proxy, Qt::CaseInsensitive) ? proxy.size() : 0;
        if (rest.sliced(named).startsWith(header, Qt::CaseInsensitive)) return head + named + header.size();
    }
    return -1;
}

bool mayHoldSecret(QStringView text) {
    return text.contains(QLatin1StringView("PASS")) || text.contains(QLatin1StringView("uthorization"), Qt::CaseInsensitive) ||
           (text.contains(schemeEnd) && text.contains(u'@'));
}

constexpr qsizetype shortestMaskedValue = 4;

// A part of a text that a log line hides: "********" in its place, or " ********" for
// the rest of a credential line.
struct HiddenPart {
    qsizetype first, end;
    bool afterBlank = false;
};

// Every part of the text that holds a secret, by where it starts; found without
// copying the text.
std::vector<HiddenPart> hiddenParts(QStringView text, const QStringList& values) {
    std::vector<HiddenPart> parts;
    if (mayHoldSecret(text)) {
        qsizetype lineStart = 0;
        for (const QStringView line : QStringTokenizer(text, u'\n')) {
            if (const qsizetype secret = credentialStart(line); secret >= 0)
                parts.push_back({lineStart + secret, lineStart + line.size(), true});
            else
                for (PasswordPlace place = findUrlPassword(line, 0); place.first >= 0; place = findUrlPassword(line, place.end))
                    parts.push_back({lineStart + place.first, lineStart + place.end});
            lineStart += line.size() + 1;
        }
    }
    for (const QString& value : values) {
        if (value.size() < shortestMaskedValue) continue;
        for (qsizetype at = text.indexOf(value); at >= 0; at = text.indexOf(value, at + value.size()))
            parts.push_back({at, at + value.size()});
    }
    std::sort(parts.begin(), parts.end(), [](const HiddenPart& a, const HiddenPart& b) { return a.first < b.first; });
    return parts;
}

}  // namespace

QString maskSecrets(const QString& text, const QStringList& values) {
    const std::vector<HiddenPart> parts = hiddenParts(text, values);
    if (parts.empty()) return text;
    // Built from the parts around the secrets: no text on the way holds one.
    QString masked;
    masked.reserve(text.size() + qsizetype(parts.size()) * (hidden.size() + 1));
    qsizetype shownFrom = 0;
    for (const HiddenPart& part : parts) {
        if (part.first < shownFrom) {  // within a part hidden already: the two are hidden as one
            shownFrom = qMax(shownFrom, part.end);
            continue;
        }
        masked += QStringView(text).sliced(shownFrom, part.first - shownFrom);
        if (part.afterBlank) masked += u' ';
        masked += hidden;
        shownFrom = part.end;
    }
    masked += QStringView(text).sliced(shownFrom);
    return masked;
}

QString shownTrace(QLatin1StringView prefix, QByteArrayView data) {
    QLatin1StringView block(data.data(), data.size());
    const bool endsLine = block.endsWith(u'\n');
    if (endsLine) block.chop(1);
    QString text;
    text.reserve(prefix.size() + block.size() + hidden.size() + 1);
    text += prefix;
    for (qsizetype from = 0;;) {
        const qsizetype lineEnd = block.indexOf(u'\n', from);
        const bool last = lineEnd < 0;
        QLatin1StringView line = block.sliced(from, (last ? block.size() : lineEnd) - from);
        if ((!last || endsLine) && line.endsWith(u'\r')) line.chop(1);
        const qsizetype secret = credentialStart(line);
        if (secret < 0) {
            text += line;
        } else {
            text += line.first(secret);
            text += u' ';
            text += hidden;
        }
        if (last) break;
        text += u'\n';
        from = lineEnd + 1;
    }
    return text;
}

QString urlPassword(const QString& url) {
    const PasswordPlace place = passwordAt(url, authorityStart(url));
    return place.first < 0 ? QString() : url.mid(place.first, place.end - place.first);
}

QString shownUrl(const QString& url) {
    const PasswordPlace place = passwordAt(url, authorityStart(url));
    if (place.first < 0) return url;
    return url.first(place.first) + hidden + url.sliced(place.end);
}

// What follows the user-info of a server URL: the host, its port and the path.
QStringView hostAndPath(const QString& server) {
    const qsizetype start = authorityStart(server);
    const qsizetype at = userInfoEnd(server, start);
    return QStringView(server).sliced(at < 0 ? start : at + 1);
}

int serverPort(const QString& server) {
    QStringView host = hostAndPath(server);
    host = host.first(host.indexOf(u'/') < 0 ? host.size() : host.indexOf(u'/'));
    const qsizetype colon = host.lastIndexOf(u':');
    // An IPv6 address without a port ends with "]"; its own colons lie before it.
    if (colon < 0 || colon < host.lastIndexOf(u']')) return -1;
    bool isNumber = false;
    const int port = host.sliced(colon + 1).toInt(&isNumber);
    return isNumber && port >= 0 && port <= 65535 ? port : -1;
}

QString serverScheme(const QString& server) {
    const qsizetype end = server.indexOf(schemeEnd);
    return end < 0 ? QString() : server.first(end).toLower();
}

int serverPortFor(const QString& server, int configured) {
    if (const int own = serverPort(server); own >= 0) return own;
    if (configured != kqFtpDefaultPort) return configured;
    const QString scheme = serverScheme(server);
    if (scheme == QLatin1StringView("ftps")) return 990;
    if (scheme == QLatin1StringView("sftp")) return 22;
    return configured;
}

QString serverWithPort(const QString& server, int configured) {
    return serverPort(server) < 0 ? server + u':' + QString::number(serverPortFor(server, configured)) : server;
}

bool serverNamesFolder(const QString& server) {
    const QStringView host = hostAndPath(server);
    const qsizetype slash = host.indexOf(u'/');
    return slash >= 0 && slash + 1 < host.size();
}

namespace {

// Zeros the whole block a text or byte array owns alone, the room before and after its
// contents too (what a shortened text left behind, what it moved from).
template <typename Owned>
void wipeBlock(Owned& owned) {
    if (owned.capacity() == 0 || !owned.isDetached()) return;
    auto& block = owned.data_ptr();
    using Unit = std::remove_pointer_t<decltype(block.data())>;
    explicit_bzero(block.data() - block.freeSpaceAtBegin(), sizeof(Unit) * size_t(block.constAllocatedCapacity()));
}

}  // namespace

void wipe(QString& text) {
    wipeBlock(text);
    text = QString();
}

void wipe(QByteArray& bytes) {
    wipeBlock(bytes);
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
