/*
 * Computes the header's password digest with Qt's MD5. computePassHash starts from zeroed bytes
 * and hashes only a password that has data, so an empty password leaves 16 zero bytes.
 */
#include "kqPassHash.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <cstring>

void md5Digest(const uint8_t* data, unsigned length, uint8_t out[16]) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(data, qsizetype(length)), QCryptographicHash::Md5);
    std::memcpy(out, digest.constData(), 16);
}

_passHash computePassHash(const _kqString8_allSize<50>& password) {
    _passHash hash;
    clearPassHash(hash);
    if (password.hasData())
        md5Digest(reinterpret_cast<const uint8_t*>(password.data()), password.length, hash.bytes);
    return hash;
}

void clearPassHash(_passHash& hash) { std::memset(hash.bytes, 0, sizeof hash.bytes); }
