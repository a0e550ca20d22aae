#pragma once
// A scrambler of configuration texts written from docs/configuration.md, for the tests
// and the fuzzer: our programs only unscramble.

#include "kqCRC.h"

#include <QByteArray>

inline QByteArray textOfWorkBytes(const QByteArray& work) {
    const char* alphabet = "1MT6jNumGcwlxYSe-VhtEHDp7J9q8oB_FryO0Kn4fICPakQzi5Wd23UvbRZAgXLs";
    QByteArray text("kqCA");
    for (int i = 0; i + 1 < work.size(); i += 2) {
        const int value = quint8(work[i]) | quint8(work[i + 1]) << 8;
        text.append(alphabet[value % 64]).append(alphabet[value / 64 % 64]).append(alphabet[value / 4096]);
    }
    return text;
}

// body: the plain text, padding and the length byte, in the clear.
inline QByteArray scrambledBody(QByteArray body, quint32 check) {
    quint64 state = check;
    for (char& byte : body) {
        state = (state + 27361) % 65519;
        byte = char(quint8(byte) ^ quint8(state));
    }
    for (int shift = 0; shift < 32; shift += 8) body.append(char(check >> shift));
    return textOfWorkBytes(body);
}

inline quint32 crcOf(const QByteArray& bytes) {
    return kqCRCCalc(reinterpret_cast<const unsigned char*>(bytes.constData()), unsigned(bytes.size()));
}

// extraPadding bytes (even) lengthen the text without changing the plain text.
inline QByteArray scrambledHere(const QByteArray& plain, int extraPadding = 0) {
    QByteArray body = plain + QByteArray((plain.size() + 1) % 2 ? 2 : 1, '\0') + QByteArray(extraPadding, '\x5a');
    body[body.size() - 1] = char(plain.size() & 0xFF);
    return scrambledBody(body, crcOf(plain));
}
