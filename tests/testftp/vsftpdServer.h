#pragma once
// Debian's vsftpd, started by a test on a free port of 127.0.0.1 with a configuration of
// its own, and ended (with every session it started) by the destructor.
//
// The binary is the one scripts/install.sh unpacks from Debian's package into
// build/debian-servers (the package is not installed: its service would start), or an
// installed /usr/sbin/vsftpd. It needs root: it changes roots and users. The login is
// anonymous (user "anonymous", any password), which needs neither an account of the
// machine nor a PAM service: sessions run as "daemon", whose home every Debian system
// has, in a root of the test's. vsftpd's log (with the FTP protocol) tells what reached
// the server, an anonymous password included.

#include <QProcess>
#include <QString>
#include <QStringList>

class VsftpdServer {
public:
    static constexpr const char* user = "anonymous";

    // Serves `root` (a folder owned by root that the sessions cannot write) with the
    // settings given after the test's own ("ssl_enable=YES", ...); `writable`, a folder
    // below it, and all it holds are given to the sessions' account. vsftpd's
    // configuration, log and empty folder go to `work`.
    VsftpdServer(const QString& work, const QString& root, const QString& writable, const QStringList& settings);
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    // Why vsftpd cannot run here (no binary, not root), empty when it can: a test skips
    // with it, or with errors() when it did not start.
    static QString unavailable();

    bool isListening() const { return port > 0; }
    int serverPort() const { return port; }
    // Why it did not start (its own words), when it did not.
    QString errors() const { return failure; }
    // vsftpd's log: every command and reply, and each login.
    QString log() const;

private:
    // Starts vsftpd on `listenPort`; true once it takes connections.
    bool start(const QString& config, int listenPort);
    void stop();

    QString work;
    QProcess process;
    int port = 0;
    QString failure;
};
