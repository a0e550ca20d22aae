#include "vsftpdServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString binary() {
    // The copy in the build tree is taken before an installed one.
    for (const char* candidate : {KQ_SOURCE_DIR "/build/debian-servers/usr/sbin/vsftpd", "/usr/sbin/vsftpd"})
        if (QFile::exists(QString::fromLatin1(candidate))) return QString::fromLatin1(candidate);
    return {};
}

// The account of the sessions.
const passwd* sessionAccount() { return ::getpwnam("daemon"); }

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port of 127.0.0.1 that nothing listens on now, 0 when none is found.
int freePort() {
    // Binding port 0 makes the kernel pick a free port, read back by getsockname. The socket is
    // closed again so that vsftpd can bind the port.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof(address);
    const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (probe >= 0) ::close(probe);
    return bound ? ntohs(address.sin_port) : 0;
}

bool takesConnections(int port) {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    // True only once something listens on the port; a refused connection gives false.
    const bool connected =
        client >= 0 && ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (client >= 0) ::close(client);
    return connected;
}

// The folder and all it holds to the sessions' account.
void giveToSessions(const QString& folder) {
    const passwd* account = sessionAccount();
    (void)::lchown(QFile::encodeName(folder).constData(), account->pw_uid, account->pw_gid);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        (void)::lchown(QFile::encodeName(entries.next()).constData(), account->pw_uid, account->pw_gid);
}

}  // namespace

QString VsftpdServer::unavailable() {
    if (::geteuid() != 0) return QStringLiteral("vsftpd needs root: it changes roots and users");
    if (binary().isEmpty())
        return QStringLiteral("no vsftpd: scripts/install.sh unpacks Debian's package into build/debian-servers");
    if (!sessionAccount()) return QStringLiteral("no account \"daemon\" for vsftpd's sessions");
    return {};
}

VsftpdServer::VsftpdServer(const QString& workFolder, const QString& root, const QString& writable,
                           const QStringList& settings)
    : work(workFolder) {
    // Checked first, so giveToSessions never runs without the account.
    failure = unavailable();
    if (!failure.isEmpty()) return;
    giveToSessions(writable);
    const QString empty = work + QStringLiteral("/empty");
    QDir().mkpath(empty);
    const QString config = work + QStringLiteral("/vsftpd.conf");
    // A port that was free may be taken before vsftpd binds it: then another.
    for (int attempt = 0; attempt < 3 && port == 0; ++attempt) {
        const int listenPort = freePort();
        QStringList lines = {
            QStringLiteral("listen=YES"),
            QStringLiteral("listen_address=127.0.0.1"),
            QStringLiteral("listen_port=%1").arg(listenPort),
            QStringLiteral("background=NO"),
            QStringLiteral("anonymous_enable=YES"),
            QStringLiteral("local_enable=NO"),
            QStringLiteral("write_enable=YES"),
            QStringLiteral("anon_upload_enable=YES"),
            QStringLiteral("anon_mkdir_write_enable=YES"),
            QStringLiteral("anon_other_write_enable=YES"),
            QStringLiteral("anon_umask=022"),
            QStringLiteral("anon_root=") + root,
            QStringLiteral("ftp_username=") + QString::fromLocal8Bit(sessionAccount()->pw_name),
            QStringLiteral("secure_chroot_dir=") + empty,
            // Debian's 3.0.3 sandbox kills sessions on the system calls of newer C libraries;
            // namespaces for each session are not what the tests look at, and not every
            // machine lets a process make them.
            QStringLiteral("seccomp_sandbox=NO"),
            QStringLiteral("isolate=NO"),
            QStringLiteral("isolate_network=NO"),
            QStringLiteral("xferlog_enable=YES"),
            QStringLiteral("log_ftp_protocol=YES"),
            QStringLiteral("vsftpd_log_file=") + work + QStringLiteral("/vsftpd.log"),
        };
        QFile file(config);
        // A port of 0 means none was found; it ends the attempts with the same message as a file
        // that cannot be written.
        if (listenPort == 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write((lines + settings).join(u'\n').toUtf8() + '\n') < 0) {
            failure = QStringLiteral("cannot write %1").arg(config);
            return;
        }
        file.close();
        if (start(config, listenPort)) {
            port = listenPort;
            // Drops the reason left by an earlier attempt that failed.
            failure.clear();
        }
    }
}

VsftpdServer::~VsftpdServer() { stop(); }

bool VsftpdServer::start(const QString& config, int listenPort) {
    process.setProgram(binary());
    process.setArguments({config});
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own, which the sessions it starts join: they end with it.
    // It ends with the test's thread, also when that crashes.
    process.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    process.start();
    if (!process.waitForStarted(5000)) {
        failure = process.errorString();
        return false;
    }
    // Polls for up to ten seconds in steps of 50 ms. waitForFinished both paces the loop and
    // notices vsftpd ending early, e.g. on a port already taken.
    for (int waited = 0; waited < 10000; waited += 50) {
        if (takesConnections(listenPort)) return true;
        if (process.waitForFinished(50)) break;
    }
    // vsftpd's own printed words become the reason; stop() then ends it if it still runs.
    failure = QString::fromLocal8Bit(process.readAll()).trimmed();
    stop();
    return false;
}

void VsftpdServer::stop() {
    // Returns at once when vsftpd is not running, so the destructor after a failed start, or a
    // second call, does nothing.
    if (process.state() == QProcess::NotRunning) return;
    const pid_t group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    if (!process.waitForFinished(5000)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }
}

QString VsftpdServer::log() const {
    QFile file(work + QStringLiteral("/vsftpd.log"));
    // Read anew on each call; empty when vsftpd has not written the file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
