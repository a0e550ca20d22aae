/*
 * Tests the block scrambler with keys held in a fifty-byte fixed string. Fixed vectors from the
 * shared protocol fixture must match in both directions. Every length from 0 to 259 bytes must
 * round-trip in place under several keys, and a different key must neither restore nor reproduce
 * the data. The helpers take the QByteArray by value, scramble or unscramble the copy in place and
 * return it, so the caller's bytes stay as they were.
 */
#include "kqScrambler.h"
#include "protocolFixture.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// Appends with an explicit length, so every byte value, including the 0xfe bytes used below, is
// taken as it is.
_kqString8_allSize<50> keyOf(const QByteArray& bytes) {
    _kqString8_allSize<50> key;
    key.append(bytes.constData(), int(bytes.size()));
    return key;
}

QByteArray scrambled(QByteArray data, const _kqString8_allSize<50>& key) {
    scrambleBlock(reinterpret_cast<uint8_t*>(data.data()), int(data.size()), key);
    return data;
}

QByteArray unscrambled(QByteArray data, const _kqString8_allSize<50>& key) {
    unscrambleBlock(reinterpret_cast<uint8_t*>(data.data()), int(data.size()), key);
    return data;
}

TEST(Scrambler, equalsTheIndependentVectors) {
    const QJsonArray vectors = protocolFixture()["scrambler"].toArray();
    // Fails when the fixture is missing or truncated, because an empty array would let the loop
    // below pass without checking anything.
    ASSERT_GT(vectors.size(), 40);
    for (const QJsonValue& entry : vectors) {
        const QJsonObject vector = entry.toObject();
        const _kqString8_allSize<50> key = keyOf(hexField(vector, "keyHex"));
        const QByteArray plain = hexField(vector, "plainHex");
        const QByteArray expected = hexField(vector, "scrambledHex");
        SCOPED_TRACE(vector["key"].toString().toStdString() + " / " + std::to_string(plain.size()));
        EXPECT_EQ(scrambled(plain, key).toHex(), expected.toHex());
        EXPECT_EQ(unscrambled(expected, key).toHex(), plain.toHex());
    }
}

TEST(Scrambler, roundTripForEveryLengthUpToFourBlocks) {
    const QByteArray keys[] = {"", "x", "secret", "0123456789abcdef", QByteArray(50, '\xfe')};
    QByteArray data;
    // Builds 259 bytes (four 64-byte spans and three more), with values from i*151+7 so
    // neighbouring bytes differ; each length from 0 to 259 is then tried.
    for (int i = 0; i < 4 * 64 + 3; ++i) data.append(char(i * 151 + 7));
    for (const QByteArray& keyBytes : keys) {
        const _kqString8_allSize<50> key = keyOf(keyBytes);
        for (int n = 0; n <= data.size(); ++n) {
            const QByteArray plain = data.left(n);
            const QByteArray sent = scrambled(plain, key);
            ASSERT_EQ(sent.size(), n);
            ASSERT_EQ(unscrambled(sent, key), plain) << keyBytes.constData() << " " << n;
            // Inputs shorter than eight bytes are not required to change; from eight bytes on, the
            // scrambled output must differ from the input.
            if (n >= 8) {
                ASSERT_NE(sent, plain) << n;
            }
        }
    }
}

TEST(Scrambler, anotherKeyDoesNotRestoreTheData) {
    const QByteArray plain("The quick brown fox jumps over the lazy dog, then naps in the sun.!!");
    const QByteArray sent = scrambled(plain, keyOf("secret"));
    // Keys that differ only in letter case, or by one extra trailing byte, must give different
    // results.
    EXPECT_NE(unscrambled(sent, keyOf("Secret")), plain);
    EXPECT_NE(sent, scrambled(plain, keyOf("secret1")));
}

}  // namespace
