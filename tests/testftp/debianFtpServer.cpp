#include "debianFtpServer.h"

#include <QFile>

namespace {

QStringList helperArguments(const QString& server) {
    return {QStringLiteral("--server"), server, QStringLiteral("--servers"),
            QStringLiteral(KQ_SOURCE_DIR "/build/debian-servers")};
}

QStringList settingArguments(const QString& server, const QStringList& settings) {
    QStringList arguments;
    for (const QString& setting : settings)
        arguments << (server == u"pure-ftpd" ? QStringLiteral("--arg=") : QStringLiteral("--set=")) + setting;
    return arguments;
}

}  // namespace

DebianFtpServer::DebianFtpServer(const QString& root, const QString& server, const QStringList& settings)
    : FtpTestServer(root, helperArguments(server) + settingArguments(server, settings), "debianFtpServer.py") {
    noteFailure();
}

DebianFtpServer::DebianFtpServer(const QString& root, const Anonymous& anonymous, const QStringList& settings)
    : FtpTestServer(root,
                    helperArguments(QStringLiteral("vsftpd")) +
                        QStringList{QStringLiteral("--anonymous"), QStringLiteral("--writable"), anonymous.writable} +
                        (anonymous.tlsOnly.isEmpty() ? QStringList()
                                                     : QStringList{QStringLiteral("--tls-only"), anonymous.tlsOnly}) +
                        settingArguments(QStringLiteral("vsftpd"),
                                         QStringList{QStringLiteral("xferlog_enable=YES"),
                                                     QStringLiteral("log_ftp_protocol=YES"),
                                                     QStringLiteral("vsftpd_log_file=") + anonymous.logFile} +
                                             settings),
                    "debianFtpServer.py"),
      logFile(anonymous.logFile) {
    noteFailure();
}

void DebianFtpServer::noteFailure() {
    if (isListening()) return;
    waitForExit(10000);
    exitedWith = exitCode();
    failure = errors().trimmed();
}

QString DebianFtpServer::log() const {
    QFile file(logFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
