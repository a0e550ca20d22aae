#pragma once
// Certificates for a test's TLS servers, made with openssl in a folder of the test (keys
// are never kept with the sources): a certificate authority that the test trusts, and
// server certificates for 127.0.0.1 signed by it, for another name signed by it, one for
// 127.0.0.1 signed by it that has expired, one that signs itself, one signed by an
// intermediate authority of the trusted one but sent without it, and one sent with an
// authority nobody trusts.

#include <QString>

struct TestCertificates {
    // Makes them all in `folder` (made when missing); `error` says what failed, empty when all were made.
    explicit TestCertificates(const QString& folder);

    // Each server certificate as a PEM file of the certificate and one of its key, and
    // both in one file (certificate first); its SHA-256 fingerprint as openssl writes it
    // ("3A:5F:...").
    struct Server {
        QString certificate, key, both, sha256;
    };

    QString authority;  // the authority's certificate: the file a run is told to trust
    Server trusted;     // for 127.0.0.1 and 127.0.0.2, by the authority
    Server otherName;   // for "elsewhere.invalid", by the authority
    Server expired;     // for 127.0.0.1, by the authority, valid until a day before it was made
    Server selfSigned;  // for 127.0.0.1, signed by itself
    // For 127.0.0.1, by "CN=kqtestFtp test intermediate", an authority the trusted one
    // signed; its file holds the server's certificate alone.
    Server withoutIntermediate;
    // For 127.0.0.1, by "CN=kqtestFtp untrusted authority"; its file holds the server's
    // certificate and the authority's, whose fingerprint is untrustedAuthoritySha256.
    Server untrustedChain;
    QString untrustedAuthoritySha256;
    QString error;
};
