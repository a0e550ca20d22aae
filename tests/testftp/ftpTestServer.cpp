#include "ftpTestServer.h"

#include <QFile>

FtpTestServer::FtpTestServer(const QString& root, const QStringList& flavour, const char* script) {
    process.setProgram(QStringLiteral("/usr/bin/python3"));
    process.setArguments(QStringList{QStringLiteral(KQ_SOURCE_DIR "/tests/testftp/") + QLatin1StringView(script), root} +
                         flavour);
    process.start();
    // However long a busy machine takes: until the server names its port, or ends.
    if (!process.waitForStarted(-1)) return;
    while (!process.canReadLine())
        if (!process.waitForReadyRead(-1)) return;
    const QByteArray line = process.readLine().trimmed();
    if (line.startsWith("PORT ")) port = line.mid(5).toInt();
}

FtpTestServer::~FtpTestServer() {
    if (process.state() == QProcess::NotRunning) return;
    // Asked first: a helper that started a server of its own ends it, and its files.
    process.terminate();
    if (process.waitForFinished(5000)) return;
    process.kill();
    process.waitForFinished(5000);
}

QList<ServerCommand> readCommandLog(const QString& path) {
    QList<ServerCommand> received;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return received;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            received.append({QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2])});
    }
    return received;
}
