#pragma once
// A socket of the kind every request uses, with its own work buffer, and the steps of one
// exchange, for the tests that talk to the test peer.

#include "kqTcpSocket.h"
#include "kqStringQt.h"

#include <QByteArray>
#include <QString>
#include <memory>

// An answer that comes must never miss its clock, however loaded the machine.
constexpr float answerTimeoutSeconds = 30.0f;
// Short enough that every case that waits in vain runs fast.
constexpr float vainWaitTimeoutSeconds = 0.5f;

struct SocketClient {
    _KQ_DataBuffer workBuffer;
    std::unique_ptr<_KQN_TcpSocket> socket;

    explicit SocketClient(float timeoutSeconds = answerTimeoutSeconds, const char* user = "alice",
                          const char* password = "") {
        static const bool noLevels[kqSocketLogLevels] = {};
        socket = std::make_unique<_KQN_TcpSocket>(kqWire::ownSenderKind, _kqString8_allSize<100>(user),
                                                  _kqString8_allSize<50>("Render07"), false, noLevels, &workBuffer,
                                                  timeoutSeconds);
        socket->setLogin(_kqString8_allSize<100>(user), _kqString8_allSize<50>(password));
    }

    // Connects to the peer and writes one message.
    bool send(uint16_t port, const QByteArray& data, uint8_t dataType) {
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket->isConnected() && socket->writeData(data.constData(), int(data.size()), dataType);
    }

    // After send: reads a StatusID answer; the failure's text, empty on success.
    QString statusFailure() {
        if (socket->GetFromSocket_Header() < 0) return socket->lastError();
        QString text;
        if (socket->answerCodeText(&text)) return {};
        return text.isEmpty() ? socket->lastError() : text;
    }

    // After send: reads an answer's data into a block of `room` bytes.
    QString dataFailure(QByteArray& answer, unsigned room = 4096) {
        const int64_t size = socket->GetFromSocket_Header();
        if (size < 0) return socket->lastError();
        answer = QByteArray(int(room), '\0');
        if (!socket->GetFromSocket_data(answer.data(), room, false)) return socket->lastError();
        answer.truncate(size);
        return {};
    }
};
