#pragma once
// The local FTP server of the tests (ftpTestServer.py, or the hostile one,
// hostileFtpServer.py, under /usr/bin/python3): started on a free port of 127.0.0.1 over
// a folder, stopped by the destructor.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// One line of a server's command log ("--log FILE", ftpCommandLog.py).
struct ServerCommand {
    QString command, argument, path;  // path: the server path the command names, "-" for none
    QString line() const { return argument.isEmpty() ? command : command + u' ' + argument; }
};
// The commands of the command log at `path`, in the order the server received them.
QList<ServerCommand> readCommandLog(const QString& path);

class FtpTestServer {
public:
    static constexpr const char* user = "farm";
    static constexpr const char* password = "s3cret pass";

    // Extra arguments as the script takes them ("--dos", "--skew", "<seconds>", ...).
    explicit FtpTestServer(const QString& root, const QStringList& flavour = {},
                           const char* script = "ftpTestServer.py");
    ~FtpTestServer();

    bool isListening() const { return port > 0; }
    int serverPort() const { return port; }
    bool hasExited() const { return process.state() == QProcess::NotRunning; }
    int exitCode() const { return process.exitCode(); }
    // Waits for the process to end by itself.
    bool waitForExit(int ms) { return process.waitForFinished(ms); }
    QString errors() { return QString::fromUtf8(process.readAllStandardError()); }

private:
    QProcess process;
    int port = 0;
};
