/*
 * Builds the command line of debianFtpServer.py for one Debian FTP daemon and hands it to
 * FtpTestServer, which starts the script and waits for its port. Both constructors then call
 * noteFailure, which keeps the helper's exit code and standard error when no port came, for
 * cannotRunHere and whyNotListening. The static helpers make vsftpd or proftpd log each command,
 * and parse such a log back into command lines.
 */
#include "debianFtpServer.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QStringList helperArguments(const QString& server) {
    return {QStringLiteral("--server"), server, QStringLiteral("--servers"),
            QStringLiteral(KQ_SOURCE_DIR "/build/debian-servers")};
}

// pure-ftpd takes its settings as arguments, so each becomes "--arg=..."; the others take
// configuration lines as "--set=...", e.g. "anon_upload_enable=YES" for vsftpd becomes
// "--set=anon_upload_enable=YES".
QStringList settingArguments(const QString& server, const QStringList& settings) {
    QStringList arguments;
    for (const QString& setting : settings)
        arguments << (server == u"pure-ftpd" ? QStringLiteral("--arg=") : QStringLiteral("--set=")) + setting;
    return arguments;
}

}  // namespace

DebianFtpServer::DebianFtpServer(const QString& root, const QString& server, const QStringList& settings,
                                 const QStringList& helper)
    : FtpTestServer(root, helperArguments(server) + settingArguments(server, settings) + helper, "debianFtpServer.py") {
    noteFailure();
}

// The anonymous vsftpd gets its three log lines ahead of the caller's settings, so log() has a
// file to read; "--tls-only" goes in only when a version is given.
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

// Only when no port was read: waits up to 10 s for the helper to end so its exit code (77 for
// cannot run here) and its standard error are read once it is done.
void DebianFtpServer::noteFailure() {
    if (isListening()) return;
    waitForExit(10000);
    exitedWith = exitCode();
    failure = errors().trimmed();
}

QString DebianFtpServer::log() const {
    QFile file(logFile);
    // A log that cannot be opened, not yet written for instance, reads as an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList DebianFtpServer::commandLogSettings(const QString& server, const QString& logFile) {
    // Any server other than proftpd gets vsftpd's lines.
    if (server == u"proftpd") return {QStringLiteral("ExtendedLog %1 ALL").arg(logFile)};
    return {QStringLiteral("xferlog_enable=YES"), QStringLiteral("log_ftp_protocol=YES"),
            QStringLiteral("vsftpd_log_file=") + logFile};
}

QStringList DebianFtpServer::commandsInLog(const QString& logFile) {
    // vsftpd: '... FTP command: Client "127.0.0.1", "STOR x"'; proftpd: '... "STOR x" 226 2'.
    static const QRegularExpression command(QStringLiteral("FTP command: Client \"[^\"]*\", \"(.*)\"$|\\] \"(.*)\" \\d{3}\\b"));
    QFile file(logFile);
    QStringList commands;
    if (!file.open(QIODevice::ReadOnly)) return commands;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Trimmed first, since vsftpd's form needs its closing quote at the line's very end.
        const QRegularExpressionMatch found = command.match(QString::fromUtf8(line.trimmed()));
        if (found.hasMatch()) commands << (found.captured(1).isEmpty() ? found.captured(2) : found.captured(1));
    }
    return commands;
}
