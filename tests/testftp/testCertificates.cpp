#include "testCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace {

// RSA keys: vsftpd's ciphers take no other under TLS 1.2.
const QStringList newKey = {QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes")};

// Runs openssl; the failure's words, empty on success. `output` gets what it printed.
QString openssl(const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000)) return QStringLiteral("openssl did not end: ") + process.errorString();
    const QString printed = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("openssl %1: %2").arg(arguments.first(), printed);
    if (output) *output = printed;
    return {};
}

bool joinFiles(const QString& first, const QString& second, const QString& joined) {
    QFile a(first), b(second), out(joined);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    return out.write(a.readAll() + b.readAll()) > 0;
}

}  // namespace

TestCertificates::TestCertificates(const QString& folder) {
    const auto file = [&](const QString& name) { return folder + u'/' + name; };
    const auto server = [&](const QString& name) {
        return Server{file(name + QStringLiteral(".pem")), file(name + QStringLiteral(".key")),
                      file(name + QStringLiteral("-both.pem")), {}};
    };
    authority = file(QStringLiteral("authority.pem"));
    const QString authorityKey = file(QStringLiteral("authority.key"));
    trusted = server(QStringLiteral("trusted"));
    otherName = server(QStringLiteral("other-name"));
    expired = server(QStringLiteral("expired"));
    selfSigned = server(QStringLiteral("self-signed"));
    const QString days = QStringLiteral("2");
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make %1").arg(folder);
        return;
    }

    error = openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
                    QStringList{QStringLiteral("-keyout"), authorityKey, QStringLiteral("-out"), authority,
                                QStringLiteral("-days"), days, QStringLiteral("-subj"),
                                QStringLiteral("/CN=kqtestFtp test authority"), QStringLiteral("-addext"),
                                QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    const auto signedServer = [&](const Server& made, const QString& subjectName, const QString& validDays) {
        if (!error.isEmpty()) return;
        const QString request = made.certificate + QStringLiteral(".csr");
        error = openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + newKey +
                        QStringList{QStringLiteral("-keyout"), made.key, QStringLiteral("-out"), request,
                                    QStringLiteral("-subj"), QStringLiteral("/CN=kqtestFtp test server"),
                                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + subjectName});
        if (error.isEmpty())
            error = openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                             QStringLiteral("-CA"), authority, QStringLiteral("-CAkey"), authorityKey,
                             QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), validDays,
                             QStringLiteral("-copy_extensions"), QStringLiteral("copyall"), QStringLiteral("-out"),
                             made.certificate});
    };
    signedServer(trusted, QStringLiteral("IP:127.0.0.1"), days);
    signedServer(otherName, QStringLiteral("DNS:elsewhere.invalid"), days);
    signedServer(expired, QStringLiteral("IP:127.0.0.1"), QStringLiteral("-1"));
    if (error.isEmpty())
        error = openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
                        QStringList{QStringLiteral("-keyout"), selfSigned.key, QStringLiteral("-out"),
                                    selfSigned.certificate, QStringLiteral("-days"), days, QStringLiteral("-subj"),
                                    QStringLiteral("/CN=kqtestFtp test server"), QStringLiteral("-addext"),
                                    QStringLiteral("subjectAltName=IP:127.0.0.1")});
    for (Server* made : {&trusted, &otherName, &expired, &selfSigned}) {
        if (error.isEmpty() && !joinFiles(made->certificate, made->key, made->both))
            error = QStringLiteral("cannot write %1").arg(made->both);
        // "sha256 Fingerprint=3A:5F:..."
        QString fingerprint;
        if (error.isEmpty())
            error = openssl({QStringLiteral("x509"), QStringLiteral("-in"), made->certificate, QStringLiteral("-noout"),
                             QStringLiteral("-fingerprint"), QStringLiteral("-sha256")},
                            &fingerprint);
        made->sha256 = fingerprint.section(u'=', 1).trimmed();
    }
}
