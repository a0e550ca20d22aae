/*
 * Checks the password digest against known values: an empty password yields sixteen zero bytes,
 * and any other yields the MD5 of its bytes after they pass through the fifty-byte fixed string.
 * It also calls the raw digest function on a plain byte buffer, and it checks that clearing a
 * digest sets every byte to zero.
 */
#include "kqPassHash.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// Turns the sixteen digest bytes into 32 lower-case hex characters, the form in which the expected
// values are written.
QByteArray hex(const _passHash& hash) { return QByteArray(reinterpret_cast<const char*>(hash.bytes), 16).toHex(); }

// The password goes through the fifty-byte fixed string before hashing, so longer input is cut
// first, which the sixty-character case relies on.
QByteArray digestOf(const QByteArray& password) {
    return hex(computePassHash(_kqString8_allSize<50>(password.constData())));
}

// Digests from RFC 1321's test suite and from Python's hashlib.
TEST(PassHash, emptyPasswordGivesZerosOthersTheirMD5) {
    const struct {
        QByteArray password;
        const char* digest;
    } cases[] = {
        {"", "00000000000000000000000000000000"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"secret", "5eb65d433a752f20d1da4eb86c784c8a"},
        {"Secret", "1e877091092d5fb529c30b7c95c1a264"},
        {"P\xe4sswort", "f8d76e5f33dc37e143ed447cbc4e6fa4"},
        // Sixty characters: the fixed string keeps the first fifty.
        {QByteArray("0123456789").repeated(6), "baed005300234f3d1503c50a48ce8e6f"},
    };
    // Each failure message carries the password, so a mismatch shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(digestOf(c.password), QByteArray(c.digest)) << c.password.constData();
}

TEST(PassHash, md5DigestOfBytes) {
    uint8_t out[16];
    md5Digest(reinterpret_cast<const uint8_t*>("abc"), 3, out);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), 16).toHex(),
              QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    md5Digest(nullptr, 0, out);  // the empty message, as RFC 1321 defines it
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), 16).toHex(),
              QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(PassHash, clearedDigestIsZero) {
    // Starts from a non-zero digest, so the all-zero result proves that clearPassHash wrote every
    // one of the sixteen bytes.
    _passHash hash = computePassHash(_kqString8_allSize<50>("secret"));
    clearPassHash(hash);
    EXPECT_EQ(hex(hash), QByteArray(32, '0'));
}

}  // namespace
