#include "kqFtpStrayLines.h"

#include "kqFtpNames.h"
#include "kqFtpReplies.h"
#include "kqFtpText.h"
#include "kqFtpTls.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

namespace {

// A line of a reply without its line end.
QByteArrayView withoutLineEnd(QByteArrayView line) {
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

// Bytes as a log line shows them, line ends too.
QString shown(QByteArrayView bytes) {
    return shownBytes(bytes.first(std::min(bytes.size(), _kqFtpStrayLines::shownBytes)));
}

}  // namespace

bool _kqFtpStrayLines::operationStarts(bool connectionKept, _kqFtpTlsWatch& tls) {
    seen = owed = 0;
    found = foundAtStart = false;
    forget();
    cameBytes = 0;
    if (!connectionKept || socket < 0) return false;
    const std::optional<QByteArray> waits = waiting(socket, tls);
    if (!waits) return false;
    came = *waits;
    foundAtStart = true;
    return true;
}

bool _kqFtpStrayLines::lineTaken(QByteArrayView line, const QByteArray& verb, long readSoFar) {
    seen += long(line.size());
    const std::optional<int> code = finalReplyCode(withoutLineEnd(line));
    if (!code) return false;
    // libcurl read this many bytes beyond those it handed over: it keeps them for the next
    // reply. After a preliminary reply the next is owed; after any other nothing is.
    const long kept = readSoFar - seen;
    if (*code < 200) {
        owed = kept;
        return false;
    }
    if (found) return false;
    lastVerb = verb;
    wipe(lastLine);
    // The answer to PASS is not kept: it may echo what it was sent.
    if (verb != "PASS")
        lastLine = withoutLineEnd(line).first(std::min(withoutLineEnd(line).size(), shownBytes)).toByteArray();
    if (kept <= owed) return false;
    found = true;
    cameBytes = kept - owed;
    return true;
}

bool _kqFtpStrayLines::lookAfter(int connection, _kqFtpTlsWatch& tls) {
    socket = connection;
    if (found || connection < 0) return found;
    if (const std::optional<QByteArray> waits = waiting(connection, tls)) {
        came = *waits;
        found = true;
    }
    return found;
}

void _kqFtpStrayLines::forget() {
    wipe(came);
    wipe(lastLine);
    lastVerb.clear();
}

QString _kqFtpStrayLines::why() const {
    const QString what =
        came.isEmpty() ? QStringLiteral("%1 bytes more").arg(cameBytes) : QStringLiteral("\"%1\"").arg(shown(came));
    QString answer = QStringLiteral("its answer");
    if (!lastVerb.isEmpty()) answer += QStringLiteral(" to ") + QString::fromLatin1(lastVerb);
    if (!lastLine.isEmpty()) answer += QStringLiteral(" (%1)").arg(shown(lastLine));
    return QStringLiteral("the server sent %1 after %2, before the next command: its answers are out of step")
        .arg(what, answer);
}

QString _kqFtpStrayLines::before() const {
    return QStringLiteral("the server sent \"%1\" after its last answer, before the next command").arg(shown(came));
}

std::optional<QByteArray> _kqFtpStrayLines::waiting(int socket, _kqFtpTlsWatch& tls) {
    QByteArray bytes(shownBytes, Qt::Uninitialized);
    const ssize_t raw = ::recv(socket, bytes.data(), size_t(bytes.size()), MSG_PEEK | MSG_DONTWAIT);
    if (!tls.encrypted()) {
        if (raw <= 0) return std::nullopt;  // nothing, or the connection's end
        bytes.truncate(raw);
        return bytes;
    }
    // Under TLS, through the connection's own TLS, known from its handshake; what waits may be
    // a record that holds no line (a session ticket).
    if (!tls.control.ssl || tls.control.socket != socket) return std::nullopt;
    if (raw <= 0 && SSL_pending(tls.control.ssl) <= 0) return std::nullopt;
    const long got = kqFtpPeekControlConnection(tls, bytes.data(), int(bytes.size()));
    if (got <= 0) return std::nullopt;
    bytes.truncate(got);
    return bytes;
}
