#pragma once
// Drives the farm-server test peer (tests/peer/peer.js) from a C++ test: starts it in a
// child process, reads the port it listens on, and sends its JSON-line control commands
// (tests/peer/README.md). The peer ends when this object goes: its stdin closes.
//
//   PeerClient peer;
//   ASSERT_TRUE(peer.started()) << peer.startError();
//   peer.queue({{"status", QJsonObject{{"code", 14}, {"itemsDone", 3}, {"itemsRefused", 2}}}});
//   ... a socket talks to 127.0.0.1:peer.port() on the test's thread ...
//   const QJsonObject request = peer.lastRequest();

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <cstdint>

class PeerClient {
public:
    PeerClient();
    ~PeerClient();
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    bool started() const { return port_ != 0; }
    QString startError() const { return startError_; }
    uint16_t port() const { return port_; }

    // One command and its reply; {"ok":false,"error":...} when the peer gave none.
    QJsonObject command(const QJsonObject& command);

    // The commands of the control channel; true when the peer answered ok.
    bool queue(const QJsonObject& answer);
    bool setPassword(const QString& password);
    bool reset();
    // Every connection since the last reset, in order.
    QJsonArray requests();
    // The newest connection's record; empty when there was none. Without payloads, its
    // "wire" and "data" are left out.
    QJsonObject lastRequest(bool payloads = true);

    // A record's payload fields ("data", "wire") as bytes.
    static QByteArray bytes(const QJsonObject& record, const char* field);

private:
    QByteArray readLine(int timeoutMs);

    QProcess process_;
    uint16_t port_ = 0;
    QString startError_;
};
