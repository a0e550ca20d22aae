#pragma once
// A connection object pointed at the test peer in its child process, for the tests of the
// requests. One peer serves a whole table of cases; reset() clears its farm between them.

#include "kqStringQt.h"
#include "kqTcpClient.h"
#include "peerClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

class PeerConnection : public testing::Test {
protected:
    // No case here waits in vain, so the clock only has to outlast a loaded machine.
    static constexpr float timeoutSeconds = 30.0f;

    void SetUp() override {
        ASSERT_TRUE(peer.started()) << peer.startError().toStdString();
        client = std::make_unique<_KQN_TcpClient>(_kqString8_allSize<50>("Render07"));
        client->setTimeoutSeconds(timeoutSeconds);
        ASSERT_TRUE(client->setServer(QStringLiteral("127.0.0.1"), peer.port()));
        client->setLogin(_kqString8_allSize<100>("alice"), _kqString8_allSize<50>(""));
    }

    // A control command that must succeed.
    void control(const QJsonObject& command) {
        const QJsonObject reply = peer.command(command);
        ASSERT_TRUE(reply.value("ok").toBool()) << QJsonDocument(reply).toJson().toStdString();
    }

    void queue(const QJsonObject& answer) { ASSERT_TRUE(peer.queue(answer)); }

    // What the peer read of the newest request's record, and the problems it found.
    QJsonObject decoded() { return peer.lastRequest(false).value("decoded").toObject(); }
    QJsonArray problems() { return peer.lastRequest(false).value("problems").toArray(); }
    int requestCount() { return peer.command({{"cmd", "status"}}).value("requests").toInt(); }

    QString error() const { return client->errorMessage(); }
    QString functionText() const { return client->connections().at(0).functionText.toQString(); }

    PeerClient peer;
    std::unique_ptr<_KQN_TcpClient> client;
};

// A fault of the peer applied to the answer its handler gives for requests of one type.
inline QJsonObject fault(int forType, const char* name, const QJsonObject& params = {}) {
    return {{"forType", forType}, {"fault", name}, {"params", params}};
}
