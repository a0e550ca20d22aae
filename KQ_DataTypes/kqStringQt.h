#pragma once
// The QString members of the fixed-capacity strings (declared in kqString.h).

#include "kqString.h"

#include <QString>

// The 8-bit form of a wide text as scripts see it; one routine for every capacity.
_kqString8_allSize<500> kqWideToString8(const char16_t* units, int length);

template <int N>
_kqString<N>::_kqString(const QString& text) : padding(0) {
    this->clear();
    *this = text;
}

// The QString's UTF-16 units unchanged, cut at N.
template <int N>
_kqString<N>& _kqString<N>::operator=(const QString& text) {
    this->setLength(0);
    return append(text);
}

template <int N>
_kqString<N>& _kqString<N>::append(const QString& text) {
    return this->append(reinterpret_cast<const char16_t*>(text.constData()), int(qMin<qsizetype>(text.size(), N)));
}

template <int N>
_kqString<N> _kqString<N>::operator+(const QString& text) const {
    _kqString result(*this);
    return result.append(text);
}

template <int N>
QString _kqString<N>::toQString() const {
    return QString::fromUtf16(units, length);
}

template <int N>
_kqString8_allSize<500> _kqString<N>::toString8() const {
    return kqWideToString8(units, length);
}

template <int N>
_kqString8_allSize<N>::_kqString8_allSize(const QString& text) {
    this->clear();
    *this = text;
}

// The first N characters in Latin-1; a character above 255 becomes '?'.
template <int N>
_kqString8_allSize<N>& _kqString8_allSize<N>::operator=(const QString& text) {
    char latin1[N];
    const int length = int(std::min<qsizetype>(text.size(), N));
    const QChar* units = text.constData();
    for (int i = 0; i < length; ++i) latin1[i] = units[i].unicode() < 256 ? char(units[i].unicode()) : '?';
    this->setLength(0);
    return this->append(latin1, length);
}

template <int N>
QString _kqString8_allSize<N>::toQString() const {
    return QString::fromLatin1(chars, length);
}
