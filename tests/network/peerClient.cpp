/*
 * Runs the node test peer as a child process and talks to it over its standard input and output.
 * The constructor starts it and takes the listening port from its first output line; each command
 * is then one compact JSON line answered by one reply line, read in strict turn. The destructor
 * closes the peer's input so that it ends, and kills it if it has not finished within five
 * seconds.
 */
#include "peerClient.h"

#include <QJsonDocument>

namespace {

constexpr int startTimeoutMs = 20000;
// A reply can carry megabytes of payloads; nothing the peer does takes long.
constexpr int replyTimeoutMs = 30000;

// Has the same shape as a refused peer reply, so callers reading "ok" treat a local failure the
// same way.
QJsonObject failure(const QString& text) { return {{"ok", false}, {"error", text}}; }

}  // namespace

PeerClient::PeerClient() {
    // Diagnostics go straight to the test's stderr, so that a full pipe never blocks the peer.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(KQ_NODE_PATH),
                   {QStringLiteral(KQ_SOURCE_DIR "/tests/peer/peer.js"), QStringLiteral("--control"),
                    QStringLiteral("stdio")});
    if (!process_.waitForStarted(startTimeoutMs)) {
        startError_ = QStringLiteral("node did not start: ") + process_.errorString();
        return;
    }
    const QByteArray line = readLine(startTimeoutMs);
    if (!line.startsWith("PORT ")) {
        startError_ = QStringLiteral("the peer's first line is not its port: ") + QString::fromUtf8(line);
        return;
    }
    // A port that does not parse becomes 0, which started() also counts as not started.
    port_ = uint16_t(line.mid(5).trimmed().toUInt());
}

PeerClient::~PeerClient() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    // Closing the write channel gives the peer end of input, its signal to quit; kill is the
    // fallback.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Each wait may last up to timeoutMs, so the whole call can take longer; returns empty when no
// full line arrives in time.
QByteArray PeerClient::readLine(int timeoutMs) {
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(timeoutMs)) return {};
    }
    return process_.readLine().trimmed();
}

QJsonObject PeerClient::command(const QJsonObject& command) {
    if (!started()) return failure(QStringLiteral("peer not started: ") + startError_);
    // The newline ends the command, since the peer reads one JSON object per line.
    process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    if (!process_.waitForBytesWritten(replyTimeoutMs)) return failure(QStringLiteral("command not written"));
    const QByteArray line = readLine(replyTimeoutMs);
    QJsonParseError error;
    const QJsonDocument reply = QJsonDocument::fromJson(line, &error);
    // A timed-out read gives an empty line, which fails to parse and becomes a failure object.
    if (!reply.isObject()) return failure(QStringLiteral("no reply from the peer: ") + error.errorString());
    return reply.object();
}

bool PeerClient::queue(const QJsonObject& answer) {
    return command({{"cmd", "queue"}, {"answer", answer}}).value("ok").toBool();
}

bool PeerClient::setPassword(const QString& password) {
    return command({{"cmd", "config"}, {"password", password}}).value("ok").toBool();
}

bool PeerClient::reset() { return command({{"cmd", "reset"}}).value("ok").toBool(); }

QJsonArray PeerClient::requests() { return command({{"cmd", "requests"}}).value("requests").toArray(); }

QJsonObject PeerClient::lastRequest(bool payloads) {
    return command({{"cmd", "last"}, {"payloads", payloads}}).value("request").toObject();
}

// Payload fields travel as base64 text; a missing field decodes to an empty array.
QByteArray PeerClient::bytes(const QJsonObject& record, const char* field) {
    return QByteArray::fromBase64(record.value(QLatin1StringView(field)).toString().toLatin1());
}
