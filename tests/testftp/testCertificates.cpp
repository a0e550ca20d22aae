/*
 * Makes the test certificates by running the openssl command line. It makes a self-signed
 * authority, server certificates signed by it, by an intermediate it signed, or by an unrelated
 * authority, and one self-signed server. Each server's certificate is then joined with its key
 * into one file, and its SHA-256 fingerprint is taken. Every step does nothing once error holds
 * text, so the first failure is the one reported. All paths are set before anything is made, so
 * the fields name the files even when making fails.
 */
#include "testCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace {

// RSA keys: vsftpd's ciphers take no other under TLS 1.2.
const QStringList newKey = {QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes")};
// What makes a certificate an authority's.
const QStringList authorityExtensions = {QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                         QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")};

// Runs openssl; the failure's words, empty on success. `output` gets what it printed.
QString openssl(const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // Waits at most a minute. A program that never started fails here too, and errorString tells
    // why.
    if (!process.waitForFinished(60000)) return QStringLiteral("openssl did not end: ") + process.errorString();
    const QString printed = QString::fromLocal8Bit(process.readAll());
    // The reason names the subcommand, e.g. "openssl req: ...", followed by everything it printed;
    // standard output and errors are merged.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("openssl %1: %2").arg(arguments.first(), printed);
    // Set only on success, so a caller's output stays empty after a failure.
    if (output) *output = printed;
    return {};
}

// Concatenates the parts in the given order into `joined`, which is truncated first. Returns false
// when a part cannot be read or the write is short.
bool joinFiles(const QStringList& parts, const QString& joined) {
    QByteArray all;
    for (const QString& part : parts) {
        QFile file(part);
        if (!file.open(QIODevice::ReadOnly)) return false;
        all += file.readAll();
    }
    QFile out(joined);
    return out.open(QIODevice::WriteOnly) && out.write(all) == all.size();
}

// The SHA-256 fingerprint of the (first) certificate of a file as openssl writes it
// ("sha256 Fingerprint=3A:5F:..."); `error` says why there is none.
QString fingerprintOf(const QString& file, QString& error) {
    QString printed;
    error = openssl({QStringLiteral("x509"), QStringLiteral("-in"), file, QStringLiteral("-noout"),
                     QStringLiteral("-fingerprint"), QStringLiteral("-sha256")},
                    &printed);
    // Everything after the first '=', trimmed: "sha256 Fingerprint=3A:5F\n" gives "3A:5F". After a
    // failure, printed is empty, and so is the result.
    return printed.section(u'=', 1).trimmed();
}

}  // namespace

TestCertificates::TestCertificates(const QString& folder) {
    const auto file = [&](const QString& name) { return folder + u'/' + name; };
    // For "trusted": trusted.pem, trusted.key and trusted-both.pem. The fingerprint stays empty
    // until the end of the constructor.
    const auto server = [&](const QString& name) {
        return Server{file(name + QStringLiteral(".pem")), file(name + QStringLiteral(".key")),
                      file(name + QStringLiteral("-both.pem")), {}};
    };
    authority = file(QStringLiteral("authority.pem"));
    const QString authorityKey = file(QStringLiteral("authority.key"));
    const QString intermediate = file(QStringLiteral("intermediate.pem"));
    const QString intermediateKey = file(QStringLiteral("intermediate.key"));
    const QString untrustedAuthority = file(QStringLiteral("untrusted-authority.pem"));
    const QString untrustedAuthorityKey = file(QStringLiteral("untrusted-authority.key"));
    trusted = server(QStringLiteral("trusted"));
    otherName = server(QStringLiteral("other-name"));
    expired = server(QStringLiteral("expired"));
    selfSigned = server(QStringLiteral("self-signed"));
    withoutIntermediate = server(QStringLiteral("without-intermediate"));
    untrustedChain = server(QStringLiteral("untrusted-chain"));
    // Days of validity of every certificate but the expired one.
    const QString days = QStringLiteral("2");
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make %1").arg(folder);
        return;
    }

    const auto extensions = [](const QStringList& list) {
        QStringList arguments;
        for (const QString& extension : list) arguments << QStringLiteral("-addext") << extension;
        return arguments;
    };
    // A certificate that signs itself.
    const auto selfSignedCertificate = [&](const QString& certificate, const QString& key, const QString& subject,
                                           const QStringList& extensionList) {
        // Each step checks error first, so after a failure the steps that follow do nothing.
        if (!error.isEmpty()) return;
        error = openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
                        QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                                    QStringLiteral("-days"), days, QStringLiteral("-subj"), subject} +
                        extensions(extensionList));
    };
    // A certificate signed by an authority (its certificate and key).
    const auto signedCertificate = [&](const QString& certificate, const QString& key, const QString& subject,
                                       const QStringList& extensionList, const QString& signer,
                                       const QString& signerKey, const QString& validDays) {
        if (!error.isEmpty()) return;
        // The request goes next to the certificate with ".csr" appended, and stays there.
        const QString request = certificate + QStringLiteral(".csr");
        error = openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + newKey +
                        QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), request,
                                    QStringLiteral("-subj"), subject} +
                        extensions(extensionList));
        // -CAcreateserial lets openssl make the serial file the signer needs. -copy_extensions
        // copyall carries the request's extensions (subjectAltName, the authority flags) into the
        // certificate, which x509 -req would otherwise leave out.
        if (error.isEmpty())
            error = openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                             QStringLiteral("-CA"), signer, QStringLiteral("-CAkey"), signerKey,
                             QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), validDays,
                             QStringLiteral("-copy_extensions"), QStringLiteral("copyall"), QStringLiteral("-out"),
                             certificate});
    };
    // Every server has this same subject; only subjectAltName tells them apart, so any check of
    // the name goes by it.
    const QString serverSubject = QStringLiteral("/CN=kqtestFtp test server");
    const auto signedServer = [&](const Server& made, const QString& subjectName, const QString& signer,
                                  const QString& signerKey, const QString& validDays) {
        signedCertificate(made.certificate, made.key, serverSubject, {QStringLiteral("subjectAltName=") + subjectName},
                          signer, signerKey, validDays);
    };

    selfSignedCertificate(authority, authorityKey, QStringLiteral("/CN=kqtestFtp test authority"), authorityExtensions);
    // Also for 127.0.0.2, where a relay stands in front of a server of 127.0.0.1.
    signedServer(trusted, QStringLiteral("IP:127.0.0.1,IP:127.0.0.2"), authority, authorityKey, days);
    signedServer(otherName, QStringLiteral("DNS:elsewhere.invalid"), authority, authorityKey, days);
    // A validity of -1 days puts the end a day before the certificate is made, so it is expired
    // from the start.
    signedServer(expired, QStringLiteral("IP:127.0.0.1"), authority, authorityKey, QStringLiteral("-1"));
    selfSignedCertificate(selfSigned.certificate, selfSigned.key, serverSubject, {QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Gets the authority extensions so that it can sign. It must exist before withoutIntermediate
    // is signed with it.
    signedCertificate(intermediate, intermediateKey, QStringLiteral("/CN=kqtestFtp test intermediate"),
                      authorityExtensions, authority, authorityKey, days);
    signedServer(withoutIntermediate, QStringLiteral("IP:127.0.0.1"), intermediate, intermediateKey, days);
    selfSignedCertificate(untrustedAuthority, untrustedAuthorityKey, QStringLiteral("/CN=kqtestFtp untrusted authority"),
                          authorityExtensions);
    // The leaf is written to a side file and then joined with the untrusted authority into the
    // served file, leaf first.
    const QString untrustedLeaf = untrustedChain.certificate + QStringLiteral(".leaf");
    signedCertificate(untrustedLeaf, untrustedChain.key, serverSubject, {QStringLiteral("subjectAltName=IP:127.0.0.1")},
                      untrustedAuthority, untrustedAuthorityKey, days);
    if (error.isEmpty() && !joinFiles({untrustedLeaf, untrustedAuthority}, untrustedChain.certificate))
        error = QStringLiteral("cannot write %1").arg(untrustedChain.certificate);
    // Taken from the authority's own file, not from the chain, whose first certificate is the
    // leaf.
    if (error.isEmpty()) untrustedAuthoritySha256 = fingerprintOf(untrustedAuthority, error);
    // For untrustedChain, the certificate file already holds the leaf and its authority, so its
    // "both" file holds leaf, authority and key.
    for (Server* made : {&trusted, &otherName, &expired, &selfSigned, &withoutIntermediate, &untrustedChain}) {
        if (error.isEmpty() && !joinFiles({made->certificate, made->key}, made->both))
            error = QStringLiteral("cannot write %1").arg(made->both);
        // The fingerprint of the first certificate in the file: for untrustedChain that is the
        // leaf.
        if (error.isEmpty()) made->sha256 = fingerprintOf(made->certificate, error);
    }
}
