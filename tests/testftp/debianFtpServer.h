#pragma once
// Debian's vsftpd, pure-ftpd or proftpd serving a folder of a test on a free port of 127.0.0.1, as
// debianFtpServer.py starts it from the packages scripts/install.sh unpacks into
// build/debian-servers (that script says which logins it makes, and what it changes on the
// machine); ended, with every session it started, by the destructor.

#include "ftpTestServer.h"

#include <QString>
#include <QStringList>

class DebianFtpServer : public FtpTestServer {
public:
    static constexpr const char* anonymousUser = "anonymous";

    // `server` ("vsftpd", "pure-ftpd", "proftpd") serving `root` to the tests' user
    // (FtpTestServer::user), with vsftpd's or proftpd's configuration lines or pure-ftpd's
    // arguments `settings`, and the helper's own options `helper` ("--pause-at", ...).
    DebianFtpServer(const QString& root, const QString& server, const QStringList& settings = {},
                    const QStringList& helper = {});
    // vsftpd serving `root` (root's: its sessions cannot write it) to anonymousUser, with
    // `writable` below it given to the sessions, and the configuration lines `settings`;
    // its log, with every command and reply and each login, goes to `logFile`; with
    // `tlsOnly` ("1.2", "1.3") it speaks that TLS version alone.
    struct Anonymous {
        QString writable;
        QString logFile;
        QString tlsOnly = {};
    };
    DebianFtpServer(const QString& root, const Anonymous& anonymous, const QStringList& settings);

    // When it is not listening: whether it cannot run here (the test skips), and why (the
    // helper's words).
    bool cannotRunHere() const { return exitedWith == 77; }
    QString whyNotListening() const { return failure; }
    // The log of an anonymous vsftpd.
    QString log() const;

    // The configuration lines that make vsftpd or proftpd log every command it receives to
    // `logFile`; commandsInLog reads them back.
    static QStringList commandLogSettings(const QString& server, const QString& logFile);
    // The commands in such a log, in the order the server received them, each as
    // "VERB argument" (the password of PASS as the server wrote it, hidden).
    static QStringList commandsInLog(const QString& logFile);

private:
    void noteFailure();

    QString logFile;
    int exitedWith = 0;
    QString failure;
};
