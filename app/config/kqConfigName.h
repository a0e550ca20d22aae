#pragma once
// A parameter's key name as callers hand it over: a zero-terminated 8-bit text or a
// fixed 8-bit string. A null text names no parameter.

#include "kqString.h"

#include <QString>
#include <cstring>

class kqConfigName {
public:
    kqConfigName(const char* name) : bytes(name), length(name ? int(std::strlen(name)) : 0) {}
    template <int N>
    kqConfigName(const _kqString8_allSize<N>& name) : bytes(name.chars), length(name.length) {}

    bool isNull() const { return bytes == nullptr; }

    template <int N>
    bool matches(const _kqString8_allSize<N>& key) const {
        return bytes && key.length == length && std::memcmp(key.chars, bytes, size_t(length)) == 0;
    }

    QString toQString() const { return QString::fromLatin1(bytes, bytes ? length : 0); }

private:
    const char* bytes;
    int length;
};
