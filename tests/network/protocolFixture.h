#pragma once
// tests/fixtures/protocol/protocol.json: headers in every layout and scrambler vectors,
// written by an independent Python generator.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

inline QJsonObject protocolFixture() {
    QFile file(QStringLiteral(KQ_SOURCE_DIR "/tests/fixtures/protocol/protocol.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline QByteArray hexField(const QJsonObject& object, const char* name) {
    return QByteArray::fromHex(object.value(QLatin1StringView(name)).toString().toLatin1());
}
