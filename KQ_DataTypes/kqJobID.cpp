/*
 * Converts job IDs between their 64-bit value, the byte fields of _IDDecomp and the 32-bit
 * _IDShort. It writes them as text, with base-36 digits from ID_letters and prefix letters from
 * ID_letters_small. The number field carries serial × 10000 plus a sub-number. The short ID keeps
 * only the prefix code and the serial, so a short ID made from a full one gives the same str text.
 */
#include "kqJobID.h"

#include "kqConstants.h"

#include <QtEndian>
#include <cstring>

namespace kqJ {
namespace {

constexpr quint32 serialDivisor = 10000;

// Code 0 gives no letters; otherwise k = code - 1 is written in base 24. Code 1 gives "a", code 25
// gives "ba", and code 255 gives "lq".
QString prefixLetters(quint8 prefixCode) {
    if (prefixCode == 0) return QString();
    const int k = prefixCode - 1;
    const int base = int(ID_letters_small.size());
    QString letters(ID_letters_small.at(k % base));
    if (k / base != 0) letters.prepend(ID_letters_small.at((k / base) % base));
    return letters;
}

// ID_letters has 36 characters, so this gives the base-36 digit of the value's lowest place.
QChar digit(quint32 value) { return ID_letters.at(qsizetype(value % quint32(ID_letters.size()))); }

// The lowest three base-36 digits of the serial, most significant first.
QString serialDigits(quint32 number) {
    const quint32 serial = number / serialDivisor;
    // Each digit takes its own remainder mod 36, so serials of 46656 or more lose their higher
    // digits. Serial 1297 gives "BAB".
    const QChar digits[] = {digit(serial / 1296), digit(serial / 36), digit(serial)};
    return QString(digits, 3);
}

}  // namespace

void _IDDecomp::fromID(quint64 id) {
    // The low byte of id lands in prefixCode, the next two in suffix1 and suffix2, four in number
    // and the top byte in byte7.
    const quint64 littleEndian = qToLittleEndian(id);
    std::memcpy(this, &littleEndian, sizeof *this);
}

quint64 _IDDecomp::toID() const {
    quint64 id;
    std::memcpy(&id, this, sizeof id);
    return qFromLittleEndian(id);
}

QString _IDDecomp::str() const {
    const QString prefix = prefixCode == 0 ? QStringLiteral(" ") : prefixLetters(prefixCode);
    return QLatin1Char('{') + serialDigits(number) + prefix + QLatin1Char('}');
}

QString _IDDecomp::strFull() const {
    // A remainder of 5678 gives sub-number 811, written "XU" (811 = 22 × 36 + 19).
    const quint32 subNumber = (number % serialDivisor) / 7;
    const QChar tail[] = {digit(subNumber / 36), digit(subNumber), digit(suffix2), digit(suffix1)};
    return serialDigits(number) + prefixLetters(prefixCode) + QLatin1Char('_') + QString(tail, 4);
}

void _IDShort::fromInt32(quint32 value) {
    prefixCode = quint8(value);
    numberLow = quint16(value >> 8);
    numberHigh = quint8(value >> 24);
}

quint32 _IDShort::int32() const { return (quint32(numberHigh) << 24) | (quint32(numberLow) << 8) | prefixCode; }

void _IDShort::fromIDDecomp(_IDDecomp id) {
    // The suffixes, the sub-number and byte7 are dropped; the serial is split into its low 16 and
    // high 8 bits.
    const quint32 serial = id.number / serialDivisor;
    prefixCode = id.prefixCode;
    numberLow = quint16(serial % 65536);
    numberHigh = quint8(serial / 65536);
}

void _IDShort::fromID(const quint64& id) {
    _IDDecomp parts;
    parts.fromID(id);
    fromIDDecomp(parts);
}

QString _IDShort::str() const {
    _IDDecomp parts{};
    parts.prefixCode = prefixCode;
    parts.number = (quint32(numberHigh) * 65536u + numberLow) * serialDivisor;  // modulo 2^32
    return parts.str();
}

QString ID2str(quint64 id) {
    _IDDecomp parts;
    parts.fromID(id);
    return parts.str();
}

QString ID2strFull(quint64 id) {
    _IDDecomp parts;
    parts.fromID(id);
    return parts.strFull();
}

}  // namespace kqJ
