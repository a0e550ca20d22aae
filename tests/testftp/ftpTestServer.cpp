#include "ftpTestServer.h"

FtpTestServer::FtpTestServer(const QString& root, const QStringList& flavour, const char* script) {
    process.setProgram(QStringLiteral("/usr/bin/python3"));
    process.setArguments(QStringList{QStringLiteral(KQ_SOURCE_DIR "/tests/testftp/") + QLatin1StringView(script), root} +
                         flavour);
    process.start();
    if (!process.waitForStarted(5000)) return;
    while (!process.canReadLine())
        if (!process.waitForReadyRead(10000)) return;
    const QByteArray line = process.readLine().trimmed();
    if (line.startsWith("PORT ")) port = line.mid(5).toInt();
}

FtpTestServer::~FtpTestServer() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
}
